/*
 * Takes a coloured piece out of play in a fixed order. The counter object and the tag are checked
 * first, then countOut decides whether the piece still counts. Only after that come the loss, the
 * effect and the destruction, so a refused piece causes none of them.
 */
#include "game/board/js_shredder.h"

#include <glm/gtc/quaternion.hpp>

#include "game/assets/StaticElements.h"
#include "game/outcome/js_uiBomb.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

PF_REGISTER(js_shredder);

void js_shredder::reflect(pf::TypeBuilder<js_shredder>& t) {
    t.field("checkerWhiteBlastFX", &js_shredder::checkerWhiteBlastFX)
        .field("checkerBlastFX", &js_shredder::checkerBlastFX)
        .field("checkerBlastSound", &js_shredder::checkerBlastSound);
}

void js_shredder::onStart() {
    // The shared white effect replaces the field's own value; without a StaticElements instance
    // the field stays as set.
    if (StaticElements::instance) checkerWhiteBlastFX = StaticElements::instance->WhiteObjectFX;
}

void js_shredder::onTriggerEnter(pf::Collider& other) {
    pf::Object* counterObject = pf::world().find("uiBombs");
    // With no object named "uiBombs" in the world, nothing is shredded.
    if (!counterObject) return;
    auto* counter = counterObject->get<js_uiBomb>();
    pf::RigidBody* body = other.attachedRigidbody();
    if (!body) return;
    const std::string& tag = body->object().tag;
    if (tag != "Checker_black" && tag != "Checker_white") return;

    pf::Object& piece = other.object();
    // True only when there is a counter, so CallLoss below needs no null test.
    const bool white = tag == "Checker_white" && counter;
    // Already out of play (shredded by an overlapping volume, or a bomb that went off).
    if (!js_uiBomb::countOut(body->object(), white)) return;
    const pf::Asset<pf::Template>* effect = &checkerBlastFX;
    if (white) {
        counter->CallLoss();
        effect = &checkerWhiteBlastFX;
    }
    // A quarter turn about x takes forward (+z) to straight down (-y).
    glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    if (pf::Object* fx = pf::instantiate(*effect, piece.transform().position(), down)) {
        if (auto* source = fx->get<pf::AudioSource>()) source->playOneShot(checkerBlastSound);
        pf::world().destroy(*fx, 1.0f);
    }
    pf::world().destroy(piece);
}
