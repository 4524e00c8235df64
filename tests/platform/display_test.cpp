/*
 * Checks how the screen's orientation and size follow the device, the autorotate flags, a fixed
 * orientation and the window's own shape. Most tests begin with a 1280 x 720 landscape window that
 * follows the device, change one input through Device or Screen, and read the result back from
 * Screen. The flags and the resize handler are static state of Screen, so tests set the flags they
 * depend on and take their handler away again. The last tests reach the same state through the
 * script action and the dump.
 */
#include <gtest/gtest.h>

#include "platform/display/Display.h"
#include "platform/input/Script.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

using SO = ScreenOrientation;
using DO = DeviceOrientation;

class DisplayTest : public test::TestWorld {};

// Sets all four autorotate flags at once. This alone does not turn the screen: after unlocking,
// the test below also asks for AutoRotation.
void allowAll(bool on) {
    Screen::autorotateToPortrait = Screen::autorotateToPortraitUpsideDown = on;
    Screen::autorotateToLandscapeLeft = Screen::autorotateToLandscapeRight = on;
}

TEST_F(DisplayTest, StartsInTheWindowsShapeFollowingTheDevice) {
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);
    EXPECT_EQ(Screen::requestedOrientation(), SO::AutoRotation);
    EXPECT_EQ(Device::orientation(), DO::LandscapeLeft);
}

TEST_F(DisplayTest, AutoRotationFollowsTheDeviceWhereAllowed) {
    struct Case {
        const char* what;
        bool portrait, portraitDown, left, right;
        DO device;
        SO shown;
        int width, height;
    } cases[] = {
        {"portrait allowed", true, true, true, true, DO::Portrait, SO::Portrait, 720, 1280},
        {"upside down allowed", true, true, true, true, DO::PortraitUpsideDown, SO::PortraitUpsideDown, 720, 1280},
        {"landscape-right", true, true, true, true, DO::LandscapeRight, SO::LandscapeRight, 1280, 720},
        {"portrait not allowed", false, true, true, true, DO::Portrait, SO::LandscapeLeft, 1280, 720},
        {"only landscape", false, false, true, true, DO::PortraitUpsideDown, SO::LandscapeLeft, 1280, 720},
        {"face up keeps the screen", true, true, true, true, DO::FaceUp, SO::LandscapeLeft, 1280, 720},
        {"unknown keeps the screen", true, true, true, true, DO::Unknown, SO::LandscapeLeft, 1280, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from LandscapeLeft at 1280 x 720. Without this, "portrait not allowed"
        // would begin from the LandscapeRight of the case before it and keep that instead of
        // LandscapeLeft.
        Engine::get().reset();
        Engine::get().init(config);
        // The flags must be in place before the device turns, because the turn is judged against
        // them. A direction that is not allowed leaves the screen as it was.
        Screen::autorotateToPortrait = c.portrait;
        Screen::autorotateToPortraitUpsideDown = c.portraitDown;
        Screen::autorotateToLandscapeLeft = c.left;
        Screen::autorotateToLandscapeRight = c.right;
        Device::setOrientation(c.device);
        EXPECT_EQ(Screen::orientation(), c.shown);
        EXPECT_EQ(Screen::width(), c.width);
        EXPECT_EQ(Screen::height(), c.height);
    }
}

TEST_F(DisplayTest, AFixedOrientationStaysUntilAutoRotationIsAskedAgain) {
    int resizes = 0, lastW = 0, lastH = 0;
    // The handler captures locals of this test by reference, so it has to be removed before the
    // test returns.
    Screen::setResizeHandler([&](int w, int h) {
        ++resizes;
        lastW = w;
        lastH = h;
    });
    Device::setOrientation(DO::PortraitUpsideDown);
    EXPECT_EQ(Screen::orientation(), SO::PortraitUpsideDown);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(lastW, 720);
    EXPECT_EQ(lastH, 1280);
    // Lock as the rotation button does: no orientation allowed, the current one fixed.
    allowAll(false);
    // Passing the current orientation changes nothing on screen but replaces the AutoRotation
    // request with a fixed one.
    Screen::setOrientation(Screen::orientation());
    Device::setOrientation(DO::LandscapeLeft);
    EXPECT_EQ(Screen::orientation(), SO::PortraitUpsideDown);
    EXPECT_EQ(Screen::width(), 720);
    // Unlock: the screen catches up with the device at once.
    allowAll(true);
    Screen::setOrientation(SO::AutoRotation);
    EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);
    EXPECT_EQ(Screen::width(), 1280);
    // Only the first turn and the unlocking resized the window. Fixing the current orientation and
    // turning the device while locked added no call.
    EXPECT_EQ(resizes, 2);
    Screen::setResizeHandler(nullptr);
}

TEST_F(DisplayTest, FixingAnotherShapeTurnsTheWindow) {
    Screen::setOrientation(SO::Portrait);
    EXPECT_EQ(Screen::orientation(), SO::Portrait);
    EXPECT_EQ(Screen::width(), 720);
    // A fixed orientation wins over the device even though all directions may still be allowed.
    Device::setOrientation(DO::LandscapeRight);
    EXPECT_EQ(Screen::orientation(), SO::Portrait);
}

TEST_F(DisplayTest, AWindowResizedToTheOtherShapeChangesTheOrientation) {
    // The shape decides: 600 x 900 is taller than wide and becomes Portrait, while 900 x 600
    // becomes LandscapeLeft, not LandscapeRight.
    Screen::setSize(600, 900);
    EXPECT_EQ(Screen::orientation(), SO::Portrait);
    Screen::setSize(900, 600);
    EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);
}

TEST_F(DisplayTest, TurningGoesAQuarterTurnAtATime) {
    // Starting from LandscapeLeft, four quarter turns lead back to it.
    const DO expected[] = {DO::PortraitUpsideDown, DO::LandscapeRight, DO::Portrait, DO::LandscapeLeft};
    for (DO e : expected) {
        Device::turn();
        EXPECT_EQ(Device::orientation(), e);
    }
}

TEST_F(DisplayTest, ScriptActionTurnsTheDeviceAndRejectsOtherNames) {
    const auto* h = ScriptActions::get().find("device");
    ASSERT_NE(h, nullptr);
    for (const char* ok : {"portrait", "portrait-down", "landscape-left", "landscape-right"})
        EXPECT_TRUE(h->check(ok).ok()) << ok;
    // Covers a word that is no direction, a value that is no string, and "unknown", which exists
    // as a device orientation but is not accepted from a script.
    for (const nlohmann::json& bad : {nlohmann::json("sideways"), nlohmann::json(3), nlohmann::json("unknown")})
        EXPECT_FALSE(h->check(bad).ok()) << bad;
    h->apply("portrait");
    EXPECT_EQ(Screen::orientation(), SO::Portrait);
    const auto d = Engine::get().dump()["display"];
    EXPECT_EQ(d["width"], 720);
    EXPECT_EQ(d["height"], 1280);
    // Screen orientations are dumped as numbers, 1 being the Portrait checked above, while the
    // device is written with the name the script uses.
    EXPECT_EQ(d["orientation"], 1);
    EXPECT_EQ(d["requested"], 5);
    EXPECT_EQ(d["device"], "portrait");
    EXPECT_EQ(d["autorotate"]["landscapeRight"], true);
}

TEST_F(DisplayTest, ADesktopIsNotAPhone) {
    EXPECT_FALSE(Platform::isWindowsPhone());
    EXPECT_FALSE(Platform::isAndroid());
    EXPECT_TRUE(Platform::isDesktop());
}

}  // namespace
}  // namespace pf
