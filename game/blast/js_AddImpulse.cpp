/*
 * Passes the power vector as an impulse to the rigid body on its own object; without such a body,
 * nothing happens.
 */
#include "game/blast/js_AddImpulse.h"

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

PF_REGISTER(js_AddImpulse);

void js_AddImpulse::reflect(pf::TypeBuilder<js_AddImpulse>& t) {
    t.field("power", &js_AddImpulse::power);
    t.message("AddImpulse", &js_AddImpulse::AddImpulse);
}

void js_AddImpulse::onStart() { AddImpulse(); }

void js_AddImpulse::AddImpulse() {
    if (auto* body = object().get<pf::RigidBody>()) body->addForce(power, pf::ForceMode::Impulse);
}
