// Dolly zoom: opening drop, field-of-view compensation and the manual dolly.
#include "game/display/js_tromboneFXnew.h"

#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/time/Time.h"

pf::Camera* js_tromboneFXnew::camera() {
    if (pf::Camera* own = object().get<pf::Camera>()) return own;
    return pf::Camera::main();
}

// When it returns false, out is left unset, so callers must test the result before reading it.
bool js_tromboneFXnew::targetDistance(float& out) {
    pf::Object* t = target.get();
    if (!t) return false;
    out = glm::distance(object().transform().position(), t->transform().position());
    return true;
}

void js_tromboneFXnew::onStart() { SDZ(); }

void js_tromboneFXnew::StartDZ() { SDZ(); }

void js_tromboneFXnew::StopDZ() { dzEnabled = false; }

float js_tromboneFXnew::FrustumHeightAtDistance(float distance) {
    pf::Camera* c = camera();
    const float fov = c ? c->fieldOfView : 60.0f;
    // Example: 60 degrees at distance 10 gives 2 * 10 * tan(30°), about 11.55. Without a camera 60
    // degrees is assumed.
    return 2.0f * distance * std::tan(fov * 0.5f * 0.017453292f);
}

float js_tromboneFXnew::FOVForHeightAndDistance(float height, float distance) const {
    // The inverse of FrustumHeightAtDistance: a height of 11.55 kept at distance 5 needs about
    // 98.2 degrees, at distance 10 it needs 60. The distance must not be zero.
    return 2.0f * std::atan(height * 0.5f / distance) * 57.29578f;
}

pf::Routine js_tromboneFXnew::SDZ() {
    const float startTime = static_cast<float>(pf::time().time);
    while (static_cast<float>(pf::time().time) - startTime < 1.0f) {
        float d;
        // Measured again on every pass before the step down, so the height finally kept is the one
        // from just before the last step. If the target is gone, the earlier value stays.
        if (targetDistance(d)) initHeightAtDist = FrustumHeightAtDistance(d);
        // A fixed step per frame: the drop's length follows the frame rate, not the clock.
        pf::Transform& tr = object().transform();
        const glm::vec3 p = tr.position();
        // At 60 frames per second this lowers the camera by about 12 units in the second; z is
        // held at 0 throughout.
        tr.setPosition({p.x, p.y - 0.2f, 0.0f});
        co_await pf::nextFrame();
    }
    // Compensation is switched on only now, when initHeightAtDist has its final value.
    dzEnabled = true;
}

void js_tromboneFXnew::onUpdate() {
    if (dzEnabled) {
        float d;
        // Fitted to the position before the move below, so the field of view follows the dolly one
        // frame later.
        if (pf::Camera* c = camera(); c && targetDistance(d)) c->fieldOfView = FOVForHeightAndDistance(initHeightAtDist, d);
    }
    const float v = pf::Input::get().getAxis("Vertical");
    pf::Transform& tr = object().transform();
    tr.setPosition(tr.position() + tr.forward() * (v * 5.0f * pf::time().delta));
}

void js_tromboneFXnew::reflect(pf::TypeBuilder<js_tromboneFXnew>& t) {
    t.field("target", &js_tromboneFXnew::target)
        .field("initHeightAtDist", &js_tromboneFXnew::initHeightAtDist)
        .field("dzEnabled", &js_tromboneFXnew::dzEnabled)
        .message("StartDZ", &js_tromboneFXnew::StartDZ)
        .message("StopDZ", &js_tromboneFXnew::StopDZ);
}

PF_REGISTER(js_tromboneFXnew);
