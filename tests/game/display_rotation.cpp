// Rotation lock and the landscape-or-portrait test.
#include <gtest/gtest.h>

#include "game/display/RotationController.h"
#include "game/display/ScreenOrientationMy.h"
#include "game/display/js_ScreenAutoRotation.h"
#include "platform/display/Display.h"
#include "support/TestWorld.h"

namespace {

using SO = pf::ScreenOrientation;
using DO = pf::DeviceOrientation;

// Turns a simulated device and reads back the static Screen state, with a RotationController
// loaded for every test and one frame run so that the lock starts released. While the lock is off,
// a device turn reaches Screen at once. The lock pins the requested orientation and clears the
// four autorotate flags; after a release the test runs a frame before it reads the screen again.
class Rotation : public pf::test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        load(R"({"objects": [{"name": "rot", "components": [{"type": "RotationController"}]}]})");
        frames(1);
    }
};

TEST_F(Rotation, LayoutTestFoldsBothSidesOfEachShape) {
    const std::vector<std::pair<DO, SO>> cases{{DO::LandscapeLeft, SO::LandscapeLeft},
                                               {DO::LandscapeRight, SO::LandscapeLeft},
                                               {DO::Portrait, SO::Portrait},
                                               {DO::PortraitUpsideDown, SO::Portrait}};
    for (auto [device, reported] : cases) {
        pf::Device::setOrientation(device);
        EXPECT_EQ(ScreenOrientationMy::ScreenOrientation(), reported) << pf::deviceOrientationName(device);
    }
}

TEST_F(Rotation, LockFreezesTheShownOrientationAndUnlockFollowsAgain) {
    EXPECT_FALSE(RotationController::Locked);
    // Upside down is the telling choice: the lock must keep this exact side, not the plain
    // Portrait that ScreenOrientationMy folds it into.
    pf::Device::setOrientation(DO::PortraitUpsideDown);
    ASSERT_EQ(pf::Screen::orientation(), SO::PortraitUpsideDown);
    RotationController::OffRotate();
    EXPECT_TRUE(RotationController::Locked);
    EXPECT_EQ(pf::Screen::requestedOrientation(), SO::PortraitUpsideDown);
    EXPECT_FALSE(pf::Screen::autorotateToPortrait || pf::Screen::autorotateToPortraitUpsideDown ||
                 pf::Screen::autorotateToLandscapeLeft || pf::Screen::autorotateToLandscapeRight);
    EXPECT_EQ(ScreenOrientationMy::ScreenOrientation(), SO::Portrait);

    // The request is fixed and all four flags are off, so this turn must not show even after a
    // frame.
    pf::Device::setOrientation(DO::LandscapeLeft);
    frames(1);
    EXPECT_EQ(pf::Screen::orientation(), SO::PortraitUpsideDown);

    // The device still lies in LandscapeLeft from the turn made under the lock, so unlocking must
    // pick that up without a new turn.
    RotationController::OnRotate();
    frames(1);
    EXPECT_FALSE(RotationController::Locked);
    EXPECT_EQ(pf::Screen::requestedOrientation(), SO::AutoRotation);
    EXPECT_EQ(pf::Screen::orientation(), SO::LandscapeLeft);
}

TEST_F(Rotation, NewControllerUnlocksBeforeItsFirstFrame) {
    // Locked is static and outlives a single controller, so this lock would carry over if the new
    // controller did not clear it.
    RotationController::OffRotate();
    load(R"({"objects": [{"name": "rot2", "components": [{"type": "RotationController"}]}]})");
    frames(1);
    EXPECT_FALSE(RotationController::Locked);
    EXPECT_EQ(pf::Screen::requestedOrientation(), SO::AutoRotation);
}

TEST_F(Rotation, AutoRotationAllowsLandscapeAndNeverTurnsTheCameraOnDesktop) {
    // Start with the flags off, so that a true landscape flag later can only come from the script.
    pf::Screen::autorotateToLandscapeLeft = false;
    pf::Screen::autorotateToLandscapeRight = false;
    pf::Screen::autorotateToPortrait = false;
    auto made = load(R"({"objects": [{"name": "cam", "rotation": [10, 20, 0]},
        {"name": "auto", "components": [{"type": "js_ScreenAutoRotation", "fields": {"mainCamera": "cam"}}]}]})");
    const glm::quat before = made[0]->transform().rotation();
    pf::Device::setOrientation(DO::LandscapeRight);
    frames(2);
    EXPECT_TRUE(pf::Screen::autorotateToLandscapeLeft);
    EXPECT_TRUE(pf::Screen::autorotateToLandscapeRight);
    EXPECT_FALSE(pf::Screen::autorotateToPortrait) << "the portrait flags keep their values";
    EXPECT_EQ(pf::Screen::orientation(), SO::LandscapeRight);
    EXPECT_EQ(made[0]->transform().rotation(), before);
}

}  // namespace
