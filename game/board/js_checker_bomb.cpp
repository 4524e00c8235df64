/*
 * Turns each strike by a coloured piece into its own timed routine. Routines may overlap, and the
 * first to finish its fuse claims the explosion through sw_Exploded. That same routine destroys
 * the bomb, 0.5 s after its strike.
 */
#include "game/board/js_checker_bomb.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_checker_bomb);

void js_checker_bomb::reflect(pf::TypeBuilder<js_checker_bomb>& t) {
    t.field("bombShadow", &js_checker_bomb::bombShadow)
        .field("bombMesh", &js_checker_bomb::bombMesh)
        .field("punchVector", &js_checker_bomb::punchVector)
        .field("punchVector2", &js_checker_bomb::punchVector2)
        .field("sw_Exploded", &js_checker_bomb::sw_Exploded);
}

void js_checker_bomb::onCreate() {
    // Only an unset reference is looked up, so one that is already assigned wins.
    if (!bombMesh) bombMesh = pf::ObjRef(object().findChild("mesh"));
    if (!bombShadow) bombShadow = pf::ObjRef(object().findChild("shadow"));
}

void js_checker_bomb::onContact(const pf::Contact& collision) { OCE(collision); }

// The fuse counts physics time, so a chain goes off at the same step at any frame rate.
pf::Routine js_checker_bomb::OCE(pf::Contact collision) {
    // The contact's pointers are only valid now, in the first step.
    const pf::Object* other = collision.otherObject;
    if (!other || (other->tag != "Checker_white" && other->tag != "Checker_black")) co_return;
    if (pf::Object* mesh = bombMesh.get()) pf::tween::shakeScale(*mesh, punchVector, 0.3f);
    if (pf::Object* shadow = bombShadow.get()) pf::tween::shakeScale(*shadow, punchVector, 0.3f);
    co_await pf::waitStepSeconds(0.3f);

    // Both references are resolved again, since a child may have gone during the wait.
    if (pf::Object* mesh = bombMesh.get()) pf::tween::shakeScale(*mesh, punchVector2, 0.3f);
    if (pf::Object* shadow = bombShadow.get()) pf::tween::shakeScale(*shadow, punchVector2, 0.3f);
    if (!sw_Exploded) {
        // Set before the broadcast, so a routine from a second strike finds it true: strikes at 0
        // s and 0.1 s get here at 0.3 s and 0.4 s, and only the first explodes.
        sw_Exploded = true;
        pf::world().broadcast(object(), "ExplodeObject");
    }
    co_await pf::waitStepSeconds(0.2f);

    pf::world().destroy(object());
}
