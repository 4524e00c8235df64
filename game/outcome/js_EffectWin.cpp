#include "game/outcome/js_EffectWin.h"

#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/random/Random.h"
#include "platform/render/ParticleEffect.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_EffectWin);

void js_EffectWin::reflect(pf::TypeBuilder<js_EffectWin>& t) {
    t.field("posX", &js_EffectWin::posX)
        .field("posZ", &js_EffectWin::posZ)
        .field("pos2X", &js_EffectWin::pos2X)
        .field("pos2Z", &js_EffectWin::pos2Z)
        .field("pos3X", &js_EffectWin::pos3X)
        .field("pos3Z", &js_EffectWin::pos3Z)
        .field("travelTime", &js_EffectWin::travelTime)
        .field("introBlastFX", &js_EffectWin::introBlastFX)
        .field("introBlastSound", &js_EffectWin::introBlastSound);
    t.message("MoveToPoint", &js_EffectWin::MoveToPoint);
}

void js_EffectWin::MoveToPoint() { MTP(); }

pf::Routine js_EffectWin::MTP() {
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
    co_await pf::waitSeconds(pf::random::range(0.0f, 1.0f));

    const glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    if (pf::Object* burst = pf::instantiate(introBlastFX, object().transform().position(), down)) {
        if (auto* source = burst->get<pf::AudioSource>()) source->playOneShot(introBlastSound);
        pf::world().destroy(*burst, 1.0f);
    }
}
