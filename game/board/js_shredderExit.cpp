/*
 * Handles a departing piece in a single pass, from tag test and counter lookup through countOut to
 * the effect and destruction. Any failed test returns at once and leaves the piece in the world.
 * The loss is called only after countOut has accepted the piece.
 */
#include "game/board/js_shredderExit.h"

#include <glm/gtc/quaternion.hpp>

#include "game/outcome/js_uiBomb.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

PF_REGISTER(js_shredderExit);

void js_shredderExit::reflect(pf::TypeBuilder<js_shredderExit>& t) {
    t.field("checkerBlastFX", &js_shredderExit::checkerBlastFX).field("checkerBlastSound", &js_shredderExit::checkerBlastSound);
}

void js_shredderExit::onTriggerExit(pf::Collider& other) {
    pf::RigidBody* body = other.attachedRigidbody();
    if (!body) return;
    const std::string& tag = body->object().tag;
    if (tag != "Checker_black" && tag != "Checker_white") return;
    pf::Object* counterObject = pf::world().find("uiBombs");
    // Without the counter object neither colour is shredded; if it exists but lacks a js_uiBomb,
    // black pieces still go on.
    if (!counterObject) return;
    auto* counter = counterObject->get<js_uiBomb>();
    const bool white = tag == "Checker_white";
    // Without a counter there is no defeat to start, and a white piece is left alone.
    if (white && !counter) return;
    if (!js_uiBomb::countOut(body->object(), white)) return;
    if (white) counter->CallLoss();
    pf::Object& piece = other.object();
    glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    if (pf::Object* fx = pf::instantiate(checkerBlastFX, piece.transform().position(), down)) {
        // The sound plays from the effect, which stays for 1 s, because the piece itself is
        // destroyed below.
        if (auto* source = fx->get<pf::AudioSource>()) source->playOneShot(checkerBlastSound);
        pf::world().destroy(*fx, 1.0f);
    }
    pf::world().destroy(piece);
}
