/*
 * Follows the aim that js_Click computes: each late update reads the controller's marker, switches
 * and radius through its static instance and copies them to the ring. Without a controller or
 * marker the ring is simply hidden.
 */
#include "game/blast/AimRing.h"

#include "game/blast/js_Click.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/render/MeshRenderer.h"

PF_REGISTER(AimRing);

void AimRing::reflect(pf::TypeBuilder<AimRing>& t) { t.field("cross", &AimRing::cross).field("lift", &AimRing::lift); }

void AimRing::onLateUpdate() {
    const js_Click* click = js_Click::instance.get();
    const pf::Object* marker = click ? click->blastObject.get() : nullptr;
    const bool aiming = marker && click->sw_click && click->sw_InputAllowed;
    if (auto* r = object().get<pf::MeshRenderer>()) r->setEnabled(aiming);
    if (!aiming) return;
    const glm::vec3 at = marker->transform().position();
    pf::Transform& t = object().transform();
    t.setPosition(at + glm::vec3(0.0f, lift, 0.0f));
    // The disc's unit diameter makes the scale equal the blast's diameter: radius 2 gives 4 in x
    // and z, with the thickness kept.
    const float d = 2.0f * click->radius;
    t.localScale = {d, t.localScale.y, d};
    // A finger drags the touch crosshair itself; the mouse aims without it, so it is brought along.
    if (pf::Object* c = cross.get(); c && pf::Input::get().touches().empty()) {
        pf::Transform& ct = c->transform();
        ct.setPosition({at.x, ct.position().y, at.z});
    }
}
