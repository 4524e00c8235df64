#include "game/blast/js_Crosshair.h"

#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

PF_REGISTER(js_Crosshair);

void js_Crosshair::reflect(pf::TypeBuilder<js_Crosshair>& t) {
    t.field("speed", &js_Crosshair::speed).field("particle", &js_Crosshair::particle);
}

void js_Crosshair::onUpdate() {
    const auto& touches = pf::Input::get().touches();
    if (touches.empty()) return;

    // A drag of the first finger takes the whole frame: fingers landing meanwhile spawn nothing.
    const pf::Touch& first = touches.front();
    if (first.phase == pf::TouchPhase::Moved) {
        pf::Transform& tr = object().transform();
        const glm::vec3 local(first.deltaPosition.x * speed, first.deltaPosition.y * speed, 0.0f);
        tr.setPosition(tr.position() + tr.rotation() * local);
        return;
    }

    for (const pf::Touch& touch : touches) {
        if (touch.phase != pf::TouchPhase::Began) continue;
        pf::Camera* camera = pf::Camera::main();
        if (!camera) continue;
        pf::physics::RaycastHit hit;
        if (!pf::physics::raycast(camera->screenPointToRay(touch.position), hit)) continue;
        // Spawned where the crosshair stands, not at the hit; the template ends itself.
        const pf::Transform& tr = object().transform();
        pf::instantiate(particle, tr.position(), tr.rotation());
    }
}
