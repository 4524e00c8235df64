// Field of view by orientation and the projection blend.
#include "game/display/js_tromboneFX.h"

#include <algorithm>

#include "game/display/ScreenOrientationMy.h"
#include "platform/core/Object.h"
#include "platform/time/Time.h"

void js_tromboneFX::onStart() { cam = pf::Ref<pf::Camera>(object().get<pf::Camera>()); }

pf::Camera* js_tromboneFX::camera() {
    // A blend may be asked for before the first frame; the camera is the same one either way.
    if (!cam.get()) cam = pf::Ref<pf::Camera>(object().get<pf::Camera>());
    return cam.get();
}

float js_tromboneFX::FieldOfViewFor(bool landscape, float aspect) const {
    if (landscape) return 45.0f;
    // A narrower screen gets a wider angle, up to the cap: aspect 0.5 gives 80 degrees, while 0.67
    // and 0.75 both give about 59.7. The aspect must be above zero.
    return 40.0f / std::min(aspect, _maxAspect);
}

void js_tromboneFX::onUpdate() {
    const bool landscape = ScreenOrientationMy::ScreenOrientation() == pf::ScreenOrientation::LandscapeLeft;
    if (pf::Camera* c = camera()) c->fieldOfView = FieldOfViewFor(landscape, c->aspect());
}

void js_tromboneFX::onGui(pf::Gui& g) { g.label(pf::Rect{50, 50, 200, 50}, "", style); }

void js_tromboneFX::ToggleTrombone() { BlendToMatrix(perspective, 3.0f); }

// Not a coroutine itself: the stop and the reading of the start matrix happen during the call, and
// only the returned blend is spread over frames. Without the stop, two blends would write the
// projection in turn.
pf::Routine js_tromboneFX::BlendToMatrix(glm::mat4 targetMatrix, float duration) {
    stopAllRoutines();
    pf::Camera* c = camera();
    // Without a camera the source equals the target, so the blend has nothing to change.
    const glm::mat4 src = c ? c->projectionMatrix() : targetMatrix;
    return LerpFromTo(src, targetMatrix, duration);
}

// The matrices are taken by value because the routine outlives the call that started it.
pf::Routine js_tromboneFX::LerpFromTo(glm::mat4 src, glm::mat4 dest, float duration) {
    const float startTime = static_cast<float>(pf::time().time);
    while (static_cast<float>(pf::time().time) - startTime < duration) {
        const float elapsed = static_cast<float>(pf::time().time) - startTime;
        if (pf::Camera* c = camera()) c->setProjectionMatrix(MatrixLerp(src, dest, elapsed / duration));
        co_await pf::nextFrame();
    }
    // The loop ends before the factor reaches 1, so the exact target is written here; a duration
    // of zero comes straight to this line.
    if (pf::Camera* c = camera()) c->setProjectionMatrix(dest);
}

glm::mat4 js_tromboneFX::MatrixLerp(const glm::mat4& from, const glm::mat4& to, float time) {
    const float t = std::clamp(time, 0.0f, 1.0f);
    glm::mat4 ret;
    // Each element is blended on its own; glm indexes by column first, so i = 6 is column 1, row
    // 2.
    for (int i = 0; i < 16; ++i) ret[i / 4][i % 4] = from[i / 4][i % 4] + (to[i / 4][i % 4] - from[i / 4][i % 4]) * t;
    return ret;
}

void js_tromboneFX::reflect(pf::TypeBuilder<js_tromboneFX>& t) {
    t.field("cam", &js_tromboneFX::cam)
        .field("perspective", &js_tromboneFX::perspective)
        .field("style", &js_tromboneFX::style)
        .field("_maxAspect", &js_tromboneFX::_maxAspect)
        .message("ToggleTrombone", &js_tromboneFX::ToggleTrombone);
}

PF_REGISTER(js_tromboneFX);
