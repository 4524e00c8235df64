/*
 * One MoveToPoint message starts one routine, which fills the waypoint fields, runs the legs and
 * then sets off the burst wherever the object has ended up. The class has no start hook, so it
 * stays idle until the message comes.
 */
#include "game/outcome/js_EffectWin.h"

#include <glm/gtc/quaternion.hpp>

#include "game/outcome/Zigzag.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/random/Random.h"
#include "platform/render/ParticleEffect.h"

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
    zigzag::drawWaypoints(posX, posZ, pos2X, pos2Z, pos3X, pos3Z);
    // A trail on the effect's own object shows the zigzag.
    if (auto* trail = object().get<pf::ParticleEffect>()) trail->play();
    co_await zigzag::runLegs(*this, {posX, posZ, pos2X, pos2Z, pos3X, pos3Z}, travelTime);
    // A random pause of up to a second keeps effects started together from bursting in step.
    co_await pf::waitSeconds(pf::random::range(0.0f, 1.0f));

    // A quarter turn about X takes +Z to -Y: (0, 0, 1) becomes (0, -1, 0).
    const glm::quat down = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    if (pf::Object* burst = pf::instantiate(introBlastFX, object().transform().position(), down)) {
        if (auto* source = burst->get<pf::AudioSource>()) source->playOneShot(introBlastSound);
        // The sound plays on the burst's own source, so it shares this one-second lifetime.
        pf::world().destroy(*burst, 1.0f);
    }
}
