#include "game/outcome/js_EffectLoss.h"

#include <utility>

#include "platform/core/Object.h"
#include "platform/random/Random.h"
#include "platform/render/ParticleEffect.h"
#include "platform/tween/Tween.h"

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
    t.message("LossMoveToPoint", &js_EffectLoss::LossMoveToPoint);
}

void js_EffectLoss::LossMoveToPoint() { LMTP(); }

pf::Routine js_EffectLoss::LMTP() {
    if (!gate) co_return;
    gate = false;
    // Whole numbers, both ends included; the ranges are lopsided on purpose.
    posX = static_cast<float>(pf::random::range(-3, 3));
    posZ = static_cast<float>(pf::random::range(-5, 5));
    pos2X = static_cast<float>(pf::random::range(-5, 5));
    pos2Z = static_cast<float>(pf::random::range(-5, 5));
    pos3X = static_cast<float>(pf::random::range(-2, 2));
    pos3Z = static_cast<float>(pf::random::range(-5, 5));
    // A trail on the effect's own object shows the zigzag.
    if (auto* trail = object().get<pf::ParticleEffect>()) trail->play();
    using pf::tween::Axis;
    const std::pair<Axis, float> legs[] = {{Axis::X, posX},  {Axis::Z, posZ},  {Axis::X, pos2X},
                                           {Axis::Z, pos2Z}, {Axis::X, pos3X}, {Axis::Z, pos3Z}};
    for (auto [axis, to] : legs) {
        pf::tween::moveAxis(object(), axis, to, travelTime, {.ease = pf::tween::Ease::Linear});
        co_await pf::waitSeconds(travelTime);
        co_await pf::endOfFrame();
    }
}
