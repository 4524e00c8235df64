// Landscape auto-rotation and the phone player's camera turn.
#include "game/display/js_ScreenAutoRotation.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Object.h"
#include "platform/display/Display.h"

namespace {
// Pitch about the world x axis first, then yaw about the world y axis.
glm::quat yawPitch(float yawDeg, float pitchDeg) {
    // With a pitch of 90 degrees the object's z axis ends up vertical, so the yaw that follows
    // only spins the view about its own line of sight: yaw 0 and yaw -180 give the same view, one
    // upside down to the other.
    const glm::quat pitch = glm::angleAxis(glm::radians(pitchDeg), glm::vec3(1, 0, 0));
    const glm::quat yaw = glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0));
    return yaw * pitch;
}
}  // namespace

void js_ScreenAutoRotation::onStart() {
    pf::Screen::autorotateToLandscapeLeft = true;
    pf::Screen::autorotateToLandscapeRight = true;
    pf::Screen::setOrientation(pf::ScreenOrientation::AutoRotation);
}

void js_ScreenAutoRotation::onUpdate() {
    // On other platforms the auto-rotation chosen in onStart stays in charge and the camera keeps
    // its rotation.
    if (!pf::Platform::isWindowsPhone()) return;
    pf::Object* cam = mainCamera.get();
    switch (pf::Device::orientation()) {
        case pf::DeviceOrientation::LandscapeRight:
            pf::Screen::setOrientation(pf::ScreenOrientation::LandscapeRight);
            if (cam) cam->transform().setRotation(yawPitch(-180.0f, 90.0f));
            break;
        case pf::DeviceOrientation::LandscapeLeft:
            pf::Screen::setOrientation(pf::ScreenOrientation::LandscapeLeft);
            if (cam) cam->transform().setRotation(yawPitch(0.0f, 90.0f));
            break;
        // Any other reading changes nothing, so the last landscape side and camera turn hold until
        // the device reports a landscape side again.
        default: break;
    }
}

void js_ScreenAutoRotation::reflect(pf::TypeBuilder<js_ScreenAutoRotation>& t) {
    t.field("mainCamera", &js_ScreenAutoRotation::mainCamera);
}

PF_REGISTER(js_ScreenAutoRotation);
