// Rotation lock over the platform's orientation and allow-flags.
#include "game/display/RotationController.h"

#include "platform/display/Display.h"

// Locked and the platform's flags are static, so one call acts for all controllers. The flags come
// first, so all four directions are already allowed when AutoRotation is requested.
void RotationController::OnRotate() {
    pf::Screen::autorotateToLandscapeLeft = true;
    pf::Screen::autorotateToLandscapeRight = true;
    pf::Screen::autorotateToPortrait = true;
    pf::Screen::autorotateToPortraitUpsideDown = true;
    Locked = false;
    pf::Screen::setOrientation(pf::ScreenOrientation::AutoRotation);
}

void RotationController::OffRotate() {
    pf::Screen::autorotateToLandscapeLeft = false;
    pf::Screen::autorotateToLandscapeRight = false;
    pf::Screen::autorotateToPortrait = false;
    pf::Screen::autorotateToPortraitUpsideDown = false;
    Locked = true;
    // Requesting the orientation just read pins the screen as it stands: LandscapeRight stays
    // LandscapeRight.
    pf::Screen::setOrientation(pf::Screen::orientation());
}

// A controller that starts later also lifts a lock already in force.
void RotationController::onStart() { OnRotate(); }

void RotationController::reflect(pf::TypeBuilder<RotationController>& t) {
    t.staticField("Locked", &Locked).message("OnRotate", [](RotationController&) { OnRotate(); })
        .message("OffRotate", [](RotationController&) { OffRotate(); });
}

PF_REGISTER(RotationController);
