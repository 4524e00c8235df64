#include "game/board/js_explosion.h"

#include <glm/gtc/quaternion.hpp>

#include "game/outcome/js_uiBomb.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

PF_REGISTER(js_explosion);

void js_explosion::reflect(pf::TypeBuilder<js_explosion>& t) {
    t.field("blastFX", &js_explosion::blastFX)
        .field("blastDecalFX", &js_explosion::blastDecalFX)
        .field("radius", &js_explosion::radius)
        .field("power", &js_explosion::power);
    t.message("ExplodeObject", &js_explosion::ExplodeObject);
}

void js_explosion::ExplodeObject() {
    // A bomb that a shredder took this frame has left play already: it neither counts again
    // nor pushes.
    if (!js_uiBomb::countOut(object(), false)) return;
    const glm::vec3 c = object().transform().position();
    // Forward (+z) straight down for the blast, along world left for the scorch mark.
    const glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    const glm::quat left = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    if (pf::Object* fx = pf::instantiate(blastFX, c, down)) pf::world().destroy(*fx, 1.0f);
    if (pf::Object* decal = pf::instantiate(blastDecalFX, c, left)) pf::world().destroy(*decal, 6.0f);

    for (pf::Collider* collider : pf::physics::overlapSphere(c, radius)) {
        if (collider->object().destroying()) continue;
        if (auto* body = collider->object().get<pf::RigidBody>())
            body->addExplosionForce(power, c, radius, 0.0f, pf::ForceMode::Force);
    }
}
