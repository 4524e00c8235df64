/*
 * Picks six random coordinates and moves an object to them one axis at a time, each leg starting
 * after the previous one has had its time.
 */
#include "game/outcome/Zigzag.h"

#include "platform/core/Object.h"
#include "platform/random/Random.h"
#include "platform/tween/Tween.h"

namespace zigzag {

void drawWaypoints(float& posX, float& posZ, float& pos2X, float& pos2Z, float& pos3X, float& pos3Z) {
    posX = static_cast<float>(pf::random::range(-3, 3));
    posZ = static_cast<float>(pf::random::range(-5, 5));
    pos2X = static_cast<float>(pf::random::range(-5, 5));
    pos2Z = static_cast<float>(pf::random::range(-5, 5));
    pos3X = static_cast<float>(pf::random::range(-2, 2));
    pos3Z = static_cast<float>(pf::random::range(-5, 5));
}

pf::Routine runLegs(pf::Behaviour& owner, std::array<float, 6> to, float travelTime) {
    using pf::tween::Axis;
    for (std::size_t i = 0; i < to.size(); ++i) {
        // A leg to where the object already stands still takes its time.
        const Axis axis = i % 2 == 0 ? Axis::X : Axis::Z;
        pf::tween::moveAxis(owner.object(), axis, to[i], travelTime, {.ease = pf::tween::Ease::Linear});
        // Lasts as long as the tween, so two legs do not overlap.
        co_await pf::waitSeconds(travelTime);
        co_await pf::endOfFrame();
    }
}

}  // namespace zigzag
