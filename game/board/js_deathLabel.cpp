#include "game/board/js_deathLabel.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Object.h"
#include "platform/render/ScreenText.h"

PF_REGISTER(js_deathLabel);

void js_deathLabel::reflect(pf::TypeBuilder<js_deathLabel>& t) {
    t.field("target", &js_deathLabel::target)
        .field("offset", &js_deathLabel::offset)
        .field("clampToScreen", &js_deathLabel::clampToScreen)
        .field("clampBorderSize", &js_deathLabel::clampBorderSize)
        .field("useMainCamera", &js_deathLabel::useMainCamera)
        .field("cameraToUse", &js_deathLabel::cameraToUse)
        .field("startText", &js_deathLabel::startText)
        .field("deathText", &js_deathLabel::deathText)
        .field("deathText2", &js_deathLabel::deathText2)
        .field("cam", &js_deathLabel::cam)
        .field("thisTransform", &js_deathLabel::thisTransform)
        .field("camTransform", &js_deathLabel::camTransform);
    t.message("EnableDeathLabel", &js_deathLabel::EnableDeathLabel);
}

void js_deathLabel::onStart() {
    thisTransform = pf::ObjRef(&object());
    cam = useMainCamera ? pf::Ref<pf::Camera>(pf::Camera::main()) : cameraToUse;
    camTransform = cam ? pf::ObjRef(&cam->object()) : pf::ObjRef();
    if (auto* text = object().get<pf::ScreenText>()) text->text = startText;
}

glm::vec3 js_deathLabel::LabelPosition(const glm::vec3& targetPosition) const {
    const pf::Camera& c = *cam;
    if (!clampToScreen) return c.worldToViewportPoint(targetPosition + offset);

    // In the camera's axes a target behind it, or nearer than a unit, counts as one unit in
    // front, so its projection never flips to the other side of the screen.
    const pf::Transform& ct = c.object().transform();
    const glm::quat rot = ct.rotation();
    const glm::vec3 origin = ct.position();
    glm::vec3 local = glm::inverse(rot) * (targetPosition - origin);
    local.z = std::max(local.z, 1.0f);
    local += offset;
    glm::vec3 p = c.worldToViewportPoint(origin + rot * local);
    p.x = std::clamp(p.x, clampBorderSize, 1.0f - clampBorderSize);
    p.y = std::clamp(p.y, clampBorderSize, 1.0f - clampBorderSize);
    return p;
}

void js_deathLabel::onUpdate() {
    // A destroyed target (or a scene without the camera) leaves the label where it last stood.
    pf::Object* followed = target.get();
    if (!followed || !cam) return;
    object().transform().setPosition(LabelPosition(followed->transform().position()));
}

void js_deathLabel::EnableDeathLabel() { edl(); }

pf::Routine js_deathLabel::edl() {
    if (!object().get<pf::ScreenText>()) co_return;
    object().get<pf::ScreenText>()->text = deathText;
    co_await pf::waitSeconds(0.5f);
    // The text element lives as long as its object, and the routine ends with the object.
    if (auto* text = object().get<pf::ScreenText>()) text->text = deathText2;
}
