/*
 * Answers the loss message with a single random zigzag of its object, using the waypoint draw and
 * the legs from zigzag.
 */
#include "game/outcome/js_EffectLoss.h"

#include "game/outcome/Zigzag.h"
#include "platform/core/Object.h"
#include "platform/render/ParticleEffect.h"

PF_REGISTER(js_EffectLoss);

void js_EffectLoss::reflect(pf::TypeBuilder<js_EffectLoss>& t) {
    t.field("posX", &js_EffectLoss::posX)
        .field("posZ", &js_EffectLoss::posZ)
        .field("pos2X", &js_EffectLoss::pos2X)
        .field("pos2Z", &js_EffectLoss::pos2Z)
        .field("pos3X", &js_EffectLoss::pos3X)
        .field("pos3Z", &js_EffectLoss::pos3Z)
        .field("travelTime", &js_EffectLoss::travelTime)
        .field("gate", &js_EffectLoss::gate);
    // The loss sequence broadcasts this name as a string, so both must change together.
    t.message("LossMoveToPoint", &js_EffectLoss::LossMoveToPoint);
}

void js_EffectLoss::LossMoveToPoint() { LMTP(); }

pf::Routine js_EffectLoss::LMTP() {
    if (!gate) co_return;
    // Nothing in this class opens the gate again, so a repeated message returns early.
    gate = false;
    zigzag::drawWaypoints(posX, posZ, pos2X, pos2Z, pos3X, pos3Z);
    // A trail on the effect's own object shows the zigzag.
    if (auto* trail = object().get<pf::ParticleEffect>()) trail->play();
    // The coordinates are passed by value, so the running legs keep their targets.
    co_await zigzag::runLegs(*this, {posX, posZ, pos2X, pos2Z, pos3X, pos3Z}, travelTime);
}
