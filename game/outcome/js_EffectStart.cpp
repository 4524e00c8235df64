#include "game/outcome/js_EffectStart.h"

#include <utility>

#include "platform/core/Object.h"
#include "platform/random/Random.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_EffectStart);

void js_EffectStart::reflect(pf::TypeBuilder<js_EffectStart>& t) {
    t.field("posX", &js_EffectStart::posX)
        .field("posZ", &js_EffectStart::posZ)
        .field("pos2X", &js_EffectStart::pos2X)
        .field("pos2Z", &js_EffectStart::pos2Z)
        .field("pos3X", &js_EffectStart::pos3X)
        .field("pos3Z", &js_EffectStart::pos3Z)
        .field("travelTime", &js_EffectStart::travelTime);
    t.message("MoveToPoint", &js_EffectStart::MoveToPoint);
}

void js_EffectStart::onStart() { MTP(); }

void js_EffectStart::MoveToPoint() { MTP(); }

pf::Routine js_EffectStart::MTP() {
    // Whole numbers -3..2, -5..4, -5..4, -5..4, -2..1, -5..4 (range excludes its upper end);
    // the ranges are lopsided on purpose.
    posX = static_cast<float>(pf::random::range(-3, 3));
    posZ = static_cast<float>(pf::random::range(-5, 5));
    pos2X = static_cast<float>(pf::random::range(-5, 5));
    pos2Z = static_cast<float>(pf::random::range(-5, 5));
    pos3X = static_cast<float>(pf::random::range(-2, 2));
    pos3Z = static_cast<float>(pf::random::range(-5, 5));
    using pf::tween::Axis;
    const std::pair<Axis, float> legs[] = {{Axis::X, posX},  {Axis::Z, posZ},  {Axis::X, pos2X},
                                           {Axis::Z, pos2Z}, {Axis::X, pos3X}, {Axis::Z, pos3Z}};
    for (auto [axis, to] : legs) {
        // A leg to where the object already stands still takes its time.
        pf::tween::moveAxis(object(), axis, to, travelTime, {.ease = pf::tween::Ease::Linear});
        co_await pf::waitSeconds(travelTime);
        co_await pf::endOfFrame();
    }
}
