/*
 * Fades the shadow on request through a tween and corrects its rotation late in the frame, after
 * the ordinary updates.
 */
#include "game/board/js_checker_shadow.h"

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_checker_shadow);

void js_checker_shadow::reflect(pf::TypeBuilder<js_checker_shadow>& t) {
    t.message("DisableShadow", &js_checker_shadow::DisableShadow).message("EnableShadow", &js_checker_shadow::EnableShadow);
}

void js_checker_shadow::fadeTo(float alpha) {
    auto* renderer = object().get<pf::MeshRenderer>();
    pf::Material* m = renderer ? renderer->sharedMaterial() : nullptr;
    // Without a material that has a _Color there is nothing to fade, and the request is dropped.
    if (!m || !m->hasProperty("_Color")) return;
    pf::tween::fadeTo(object(), alpha, 0.2f);
}

void js_checker_shadow::DisableShadow() { fadeTo(0.0f); }
void js_checker_shadow::EnableShadow() { fadeTo(1.0f); }

void js_checker_shadow::onLateUpdate() {
    static const glm::quat kHalfTurn = pf::quatFromEuler({0.0f, 180.0f, 0.0f});
    // This is the local rotation, so the shadow still turns along with its parent.
    glm::quat& r = object().transform().localRotation;
    if (r != kHalfTurn) r = kHalfTurn;
}
