// Fades reach objects through their renderer's own material, so a fade never recolours the
// other objects that share the material.
#include "platform/core/Object.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"

namespace pf::tween {
namespace {

const bool kInstalled = [] {
    setAlphaHooks({
        [](Object& o, float& alpha) {
            auto* r = o.get<MeshRenderer>();
            if (!r) return false;
            alpha = r->drawMaterial() ? r->drawMaterial()->color.a : 1.0f;
            return true;
        },
        [](Object& o, float alpha) {
            auto* r = o.get<MeshRenderer>();
            if (!r) return;
            Material* m = r->material();
            m->color.a = alpha;
            if (alpha < 1.0f) m->transparent = true;
        },
    });
    return true;
}();

}  // namespace
}  // namespace pf::tween
