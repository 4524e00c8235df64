/*
 * Reacts to colliders crossing the trigger by changing the constraints of their rigid body and
 * asking the shadow below that body to fade. The tag is read from the body's object, which need
 * not be the collider's own.
 */
#include "game/board/js_deathZone.h"

#include "game/board/js_checker_shadow.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

PF_REGISTER(js_deathZone);

void js_deathZone::reflect(pf::TypeBuilder<js_deathZone>&) {}

void js_deathZone::onTriggerEnter(pf::Collider& other) {
    pf::RigidBody* body = other.attachedRigidbody();
    if (!body) return;
    pf::Object& holder = body->object();
    const std::string& tag = holder.tag;
    if (tag != "Checker_white" && tag != "Checker_black" && tag != "Checker_deathProtection") return;
    // Movement along x and z stays free, so the piece can still slide out.
    body->setConstraints(pf::Constraints::FreezePositionY | pf::Constraints::FreezeRotation);
    pf::Object& own = other.object();
    if (own.name() == "ball_white" || own.name() == "ball_black") {
        glm::vec3 p = own.transform().position();
        // Only the height changes: a ball at (2, 0.8, 3) goes to (2, 0.5, 3).
        own.transform().setPosition({p.x, 0.5f, p.z});
    }
    if (auto* shadow = holder.getInChildren<js_checker_shadow>()) shadow->EnableShadow();
}

void js_deathZone::onTriggerExit(pf::Collider& other) {
    pf::RigidBody* body = other.attachedRigidbody();
    if (!body) return;
    pf::Object& holder = body->object();
    if (holder.tag != "Checker_white" && holder.tag != "Checker_black") return;
    // Clears every constraint on the body, not just those set on entry.
    body->setConstraints(pf::Constraints::None);
    if (auto* shadow = holder.getInChildren<js_checker_shadow>()) shadow->DisableShadow();
}
