#include "game/blast/js_customimpulse.h"

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"

PF_REGISTER(js_customimpulse);

void js_customimpulse::reflect(pf::TypeBuilder<js_customimpulse>& t) {
    t.field("direction", &js_customimpulse::direction)
        .field("speed", &js_customimpulse::speed)
        .field("startDelay", &js_customimpulse::startDelay);
    t.message("FireProjectile", &js_customimpulse::FireProjectile);
}

void js_customimpulse::onStart() { launch_ = FP(); }

void js_customimpulse::FireProjectile() { launch_ = FP(); }

pf::Routine js_customimpulse::FP() {
    // Physics time: the kick lands on the same step at any frame rate, and never before the
    // next step (a wait of no time still waits for one).
    co_await pf::waitStepSeconds(startDelay);
    if (auto* body = object().get<pf::RigidBody>()) body->addForce(direction * speed, pf::ForceMode::Impulse);
}
