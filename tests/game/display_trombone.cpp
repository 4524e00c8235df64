// Field of view by orientation and screen shape, the projection blend and the dolly zoom.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "game/display/js_tromboneFX.h"
#include "game/display/js_tromboneFXnew.h"
#include "platform/core/Object.h"
#include "platform/display/Display.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace {

// Checks two camera scripts and the cameras of the shipped levels. js_tromboneFX derives the field
// of view from the screen shape until a blend gives the camera its own projection matrix.
// js_tromboneFXnew drops the camera, stores the frustum height at the target, then adapts the
// field of view to each move so that this height stays the same. The fixtures load a small scene,
// keep raw pointers to its components and advance time with frames(), 60 to the second by default.
// The last test runs the game itself and projects the board from its dump.
class TromboneFX : public pf::test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        auto made = load(R"({"objects": [{"name": "cam", "camera": {"fov": 50},
            "components": [{"type": "js_tromboneFX", "fields": {"style": "skins/palette0.json#label"}}]}]})");
        fx = made[0]->get<js_tromboneFX>();
        cam = made[0]->get<pf::Camera>();
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(cam, nullptr);
    }
    js_tromboneFX* fx = nullptr;
    pf::Camera* cam = nullptr;
};

struct FovCase {
    int width, height;
    float fov;
    const char* what;
};

// Landscape and square give a fixed 45 degrees. In portrait the value is 40 times height over
// width, with width over height capped at 0.67: 720x1280 gives 40 x 1.7778 = 71.11, while 900x1000
// has a ratio of 0.9, is capped and gives 40 / 0.67 = 59.70.
TEST_F(TromboneFX, FieldOfViewFollowsOrientationAndShape) {
    const FovCase cases[] = {
        {1280, 720, 45.0f, "landscape"},
        {1000, 1000, 45.0f, "square reads as landscape"},
        {720, 1280, 71.11f, "9:16 portrait"},
        {800, 1280, 64.0f, "10:16 portrait"},
        {720, 1560, 86.67f, "9:19.5 portrait"},
        {670, 1000, 59.70f, "portrait at the bound"},
        {900, 1000, 59.70f, "portrait wider than the bound"},
    };
    for (const auto& c : cases) {
        pf::Screen::setSize(c.width, c.height);
        frames(1);
        EXPECT_NEAR(cam->fieldOfView, c.fov, 0.005f) << c.what;
    }
    // Every portrait at least as wide as the bound gets the very same view.
    pf::Screen::setSize(700, 1000);
    frames(1);
    const float wide = cam->fieldOfView;
    pf::Screen::setSize(950, 1000);
    frames(1);
    // Exact equality holds because both ratios, 0.7 and 0.95, are replaced by the same bound
    // before the field of view is computed.
    EXPECT_EQ(cam->fieldOfView, wide);
}

TEST_F(TromboneFX, TurningTheDeviceSwitchesTheViewOnTheNextFrame) {
    pf::Screen::setSize(1280, 720);
    frames(1);
    ASSERT_FLOAT_EQ(cam->fieldOfView, 45.0f);
    // Turning the device swaps the screen's sides to 720x1280, which is the 9:16 row of the table
    // above; the script sees it on its next update.
    pf::Device::setOrientation(pf::DeviceOrientation::Portrait);
    frames(1);
    EXPECT_NEAR(cam->fieldOfView, 71.11f, 0.005f);
    pf::Device::setOrientation(pf::DeviceOrientation::LandscapeRight);
    frames(1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
}

TEST_F(TromboneFX, DrawsOneEmptyBoxInItsStyle) {
    frames(1);
    const auto& widgets = pf::gui().widgets();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].kind, "label");
    EXPECT_EQ(widgets[0].text, "");
    EXPECT_EQ(widgets[0].rect, (pf::Rect{50, 50, 200, 50}));
    // The style name is the part after the # in the style field of the fixture's scene.
    EXPECT_EQ(widgets[0].style, "label");
}

void expectMatrixNear(const glm::mat4& got, const glm::mat4& want, const std::string& what) {
    // glm indexes a matrix by column first, so element 14 in a failure message is column 3, row 2.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i / 4][i % 4], want[i / 4][i % 4], 1e-4f) << what << " element " << i;
}

// Blends each element on its own: t = 0 gives a, t = 0.5 the average of both. This is the expected
// course of a blend, worked out apart from the script.
glm::mat4 mix(const glm::mat4& a, const glm::mat4& b, float t) { return a + (b - a) * t; }

struct BlendCase {
    const char* what;
    float duration;
    bool toggle;  // through ToggleTrombone (target `perspective`, 3 s) instead of BlendToMatrix
};

TEST_F(TromboneFX, BlendReachesItsTargetAfterItsDuration) {
    const glm::mat4 target = glm::perspective(glm::radians(20.0f), 2.0f, 1.0f, 50.0f);
    for (const BlendCase& c : {BlendCase{"one second", 1.0f, false}, BlendCase{"toggle", 3.0f, true}}) {
        // The case before leaves its target as the camera's own matrix. Without the reset the
        // second blend would start at its target and prove nothing.
        cam->resetProjectionMatrix();
        frames(1);
        const glm::mat4 src = cam->projectionMatrix();
        if (c.toggle) {
            fx->perspective = target;
            fx->ToggleTrombone();
        } else {
            fx->BlendToMatrix(target, c.duration);
        }
        // The call itself runs the first step, at zero progress, so the matrix is still the source
        // before a frame has passed.
        expectMatrixNear(cam->projectionMatrix(), src, std::string(c.what) + ": first step");
        // Adding 0.5 rounds to the nearest frame instead of cutting down: 3 s gives 180.5, so 180
        // frames, checked after 90.
        const int frameCount = static_cast<int>(c.duration * 60.0f + 0.5f);
        frames(frameCount / 2);
        expectMatrixNear(cam->projectionMatrix(), mix(src, target, 0.5f), std::string(c.what) + ": halfway");
        // The one extra frame takes the blend past its duration even if the summed frame times
        // fall just short of it.
        frames(frameCount / 2 + 1);
        EXPECT_EQ(cam->projectionMatrix(), target) << c.what << ": the end sets the target exactly";
        // The field-of-view update leaves an own matrix alone.
        frames(5);
        EXPECT_EQ(cam->projectionMatrix(), target) << c.what;
    }
}

// With no duration there is no fraction of progress to work out: the routine must finish inside
// the call, before a frame runs.
TEST_F(TromboneFX, ZeroDurationSetsTheTargetAtOnce) {
    const glm::mat4 target = glm::perspective(glm::radians(30.0f), 1.0f, 0.5f, 10.0f);
    const pf::Routine r = fx->BlendToMatrix(target, 0.0f);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(cam->projectionMatrix(), target);
}

// Only one blend may drive the camera. Starting the second ends the first, and its source is the
// matrix as it stands, so the picture does not jump.
TEST_F(TromboneFX, NewBlendContinuesFromThePartlyBlendedMatrix) {
    frames(1);
    const glm::mat4 start = cam->projectionMatrix();
    const glm::mat4 first = glm::perspective(glm::radians(20.0f), 2.0f, 1.0f, 50.0f);
    const glm::mat4 second = glm::perspective(glm::radians(90.0f), 0.5f, 0.3f, 100.0f);
    const pf::Routine firstBlend = fx->BlendToMatrix(first, 1.0f);
    frames(30);
    const glm::mat4 partly = cam->projectionMatrix();
    expectMatrixNear(partly, mix(start, first, 0.5f), "first blend halfway");
    fx->BlendToMatrix(second, 1.0f);
    EXPECT_TRUE(firstBlend.done()) << "the first blend stops where it is";
    EXPECT_EQ(cam->projectionMatrix(), partly);
    frames(30);
    expectMatrixNear(cam->projectionMatrix(), mix(partly, second, 0.5f), "second blend halfway");
    // 30 + 31 frames make 61, one more than the second blend's 60, so the exact target is due.
    frames(31);
    EXPECT_EQ(cam->projectionMatrix(), second);
}

// Camera 20 units up and 5 back, looking straight down at a target on the ground.
class DollyZoom : public pf::test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        auto made = load(R"({"objects": [
            {"name": "target", "position": [0, 0, 0]},
            {"name": "cam", "position": [0, 20, -5], "rotation": [90, 0, 0], "camera": {"fov": 40},
             "components": [{"type": "js_tromboneFXnew", "fields": {"target": "target"}}]}]})");
        // The loaded objects come back in the order of the scene text: the target first, then the
        // camera.
        target = made[0];
        camObj = made[1];
        dz = camObj->get<js_tromboneFXnew>();
        cam = camObj->get<pf::Camera>();
        ASSERT_NE(dz, nullptr);
    }
    void TearDown() override {
        // The axis lives in the shared Input object, so a test that stops early on a failed
        // assertion would otherwise leave it pushed for the next one.
        pf::Input::get().setAxis("Vertical", 0.0f);
        TestWorld::TearDown();
    }
    // How far a point one unit beside the target shows from the target on screen.
    float screenSizeOfTarget() const {
        // Looking straight down, this equals 1 / (frustum height at the target x aspect). It
        // therefore stays constant just when the script holds that height, whatever the distance.
        const glm::vec3 t = target->transform().position();
        return cam->worldToViewportPoint(t + glm::vec3(1, 0, 0)).x - cam->worldToViewportPoint(t).x;
    }
    // Once the first frame has put z at 0 the camera is right above the target, so this is its
    // height as well as its depth along the view.
    float distance() const { return glm::distance(camObj->transform().position(), target->transform().position()); }
    pf::Object* target = nullptr;
    pf::Object* camObj = nullptr;
    js_tromboneFXnew* dz = nullptr;
    pf::Camera* cam = nullptr;
};

TEST_F(DollyZoom, DropMovesToZeroDepthAndLowersByAFixedStepPerFrame) {
    frames(1);
    EXPECT_FALSE(dz->dzEnabled);
    EXPECT_FLOAT_EQ(camObj->transform().position().z, 0.0f) << "z goes to 0 on the first frame";
    EXPECT_FLOAT_EQ(camObj->transform().position().y, 19.8f);
    // 29 more frames make 30 steps of 0.2, so the camera should be at 20 - 6 = 14.
    frames(29);
    EXPECT_NEAR(camObj->transform().position().y, 20.0f - 30 * 0.2f, 1e-3f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f) << "the drop keeps the field of view";
    // 62 frames in all, two more than the 60 steps expected, so the drop has ended. The height
    // check allows one step either way, since the frame on which it ends can shift.
    frames(32);
    EXPECT_TRUE(dz->dzEnabled);
    const float y = camObj->transform().position().y;
    EXPECT_NEAR(y, 20.0f - 60 * 0.2f, 0.2f + 1e-3f) << "about 12 units at 60 frames per second";
    // Each frame measures before it moves, so the last height is from one step (0.2) higher.
    EXPECT_NEAR(dz->initHeightAtDist, 2.0f * (distance() + 0.2f) * std::tan(glm::radians(20.0f)), 1e-3f);
}

TEST_F(DollyZoom, DollyKeepsTheTargetsSizeOnScreen) {
    frames(70);
    ASSERT_TRUE(dz->dzEnabled);
    const float fovAfterDrop = cam->fieldOfView;
    const float size = screenSizeOfTarget();
    frames(20);
    EXPECT_NEAR(cam->fieldOfView, fovAfterDrop, 1e-3f) << "no input: the view stays";

    struct Move {
        float axis;
        const char* what;
        bool wider;
    };
    for (const Move& m : {Move{1.0f, "towards the target", true}, Move{-1.0f, "away from the target", false}}) {
        const float fovBefore = cam->fieldOfView;
        const float distBefore = distance();
        pf::Input::get().setAxis("Vertical", m.axis);
        frames(30);
        pf::Input::get().setAxis("Vertical", 0.0f);
        frames(1);  // the compensation follows the last move
        // The dolly moves 5 units per second, so 30 frames make 2.5 units. A positive axis
        // shortens the distance, and the view must then widen to keep the target's size.
        EXPECT_NEAR(distance(), distBefore - m.axis * 5.0f * 30.0f / 60.0f, 1e-3f) << m.what;
        EXPECT_EQ(cam->fieldOfView > fovBefore, m.wider) << m.what;
        // The same rule seen from the script's side: the height worked out from the current field
        // of view and distance is still the one stored at the drop.
        EXPECT_NEAR(dz->FrustumHeightAtDistance(distance()), dz->initHeightAtDist, 1e-3f) << m.what;
        EXPECT_NEAR(screenSizeOfTarget(), size, 1e-4f) << m.what;
    }
}

TEST_F(DollyZoom, StopLeavesTheViewAndStartDropsAgain) {
    frames(70);
    dz->StopDZ();
    const float fov = cam->fieldOfView;
    pf::Input::get().setAxis("Vertical", 1.0f);
    frames(10);
    pf::Input::get().setAxis("Vertical", 0.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, fov) << "idle: the dolly moves without compensation";
    const float y = camObj->transform().position().y;
    dz->StartDZ();
    // StartDZ takes the first 0.2 step within the call, before a frame runs.
    EXPECT_FLOAT_EQ(camObj->transform().position().y, y - 0.2f);
    frames(70);
    EXPECT_TRUE(dz->dzEnabled);
    // The second drop is measured from where the camera was at the restart, so it covers another
    // 12 units instead of aiming at a fixed height.
    EXPECT_NEAR(camObj->transform().position().y, y - 12.0f, 0.2f + 1e-3f);
}

TEST(TromboneFormulas, HeightAndFieldOfViewAreInverse) {
    js_tromboneFXnew dz;
    struct Case {
        float height, distance, fov;
    };
    // The formula is 2 x atan(height / 2 / distance), in degrees: height 2 at distance 1 gives 2 x
    // atan(1) = 90. It needs no object or camera, so a bare component will do.
    for (const Case& c : {Case{2.0f, 1.0f, 90.0f}, Case{10.0f, 10.0f, 53.1301f}, Case{1.0f, 100.0f, 0.572953f}})
        EXPECT_NEAR(dz.FOVForHeightAndDistance(c.height, c.distance), c.fov, 1e-3f) << c.height << " at " << c.distance;
}

// Every shipped level, in both screen shapes: the level camera (with the field of view it sets
// itself) shows the whole board, and no GUI widget lies over it.
class ShippedCamera : public pf::test::TestWorld {};

TEST_F(ShippedCamera, WholeBoardInViewAndClearOfTheGui) {
    using nlohmann::json;
    const json build = json::parse(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"));
    const int sceneCount = static_cast<int>(build["scenes"].size());
    for (int scene = 0; scene < sceneCount; ++scene) {
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
            const std::string where = "scene " + std::to_string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h);
            const std::string dir = pf::test::tempDir();
            std::filesystem::create_directories(dir + "/data");
            pf::test::writeFile(dir + "/data/settings.json", R"({"T1": " ", "T2": " "})");
            // Three frames let the level's own scripts set the camera before the dump is taken.
            auto run = pf::test::runGame({"--headless", "--data-dir", dir + "/data", "--scene", std::to_string(scene),
                                          "--size", std::to_string(w) + "x" + std::to_string(h), "--frames", "3"});
            ASSERT_EQ(run.status, 0) << where << ": " << run.output;
            const json& camera = run.dump["camera"];
            json board;
            for (auto& o : run.dump["objects"])
                if (o["name"] == "bBoard_phys") board = o;
            ASSERT_FALSE(board.is_null()) << where;

            // Rebuild the level camera at the dumped pose and project the board's corners.
            pf::Screen::setSize(w, h);
            pf::Object* made = &pf::world().create("cam");
            made->transform().setPosition(glm::vec3(camera["position"][0], camera["position"][1], camera["position"][2]));
            made->transform().setEulerAngles(glm::vec3(camera["rotation"][0], camera["rotation"][1], camera["rotation"][2]));
            pf::Camera* cam = &made->add<pf::Camera>();
            cam->fieldOfView = camera["fov"].get<float>();
            const glm::vec3 pos(board["position"][0], board["position"][1], board["position"][2]);
            const glm::vec3 scale(board["scale"][0], board["scale"][1], board["scale"][2]);
            const glm::quat rot = pf::quatFromEuler(glm::vec3(board["rotation"][0], board["rotation"][1], board["rotation"][2]));
            // The box starts inside out, so the first corner replaces every bound. The right and
            // bottom edges are kept apart because width and height only make sense once all
            // corners are in.
            pf::Rect box{1e9f, 1e9f, 0, 0};
            float right = -1e9f, bottom = -1e9f;
            for (int c = 0; c < 8; ++c) {
                // The three bits of c pick the side on each axis, so 0 to 7 visit every corner of
                // a unit cube: c = 5 gives (0.5, -0.5, 0.5).
                const glm::vec3 corner((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
                const glm::vec3 v = cam->worldToViewportPoint(pos + rot * (scale * corner));
                // A point behind the camera can still project to x and y between 0 and 1, so the
                // depth is checked too.
                EXPECT_GT(v.z, 0.0f) << where;
                EXPECT_TRUE(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f)
                    << where << ": board corner " << c << " at viewport " << v.x << ", " << v.y;
                // Viewport y grows upwards and GUI y downwards, hence the flip: y = 0.9 on a 720
                // high screen is pixel row 72.
                const float px = v.x * static_cast<float>(w), py = (1.0f - v.y) * static_cast<float>(h);
                box.x = std::min(box.x, px);
                box.y = std::min(box.y, py);
                right = std::max(right, px);
                bottom = std::max(bottom, py);
            }
            box.w = right - box.x;
            box.h = bottom - box.y;
            for (auto& g : run.dump["gui"]) {
                if (g["text"] == "" && g["style"] == "label") continue;  // draws nothing
                const pf::Rect r{g["rect"][0], g["rect"][1], g["rect"][2], g["rect"][3]};
                EXPECT_FALSE(r.overlaps(box)) << where << ": \"" << g["text"].get<std::string>() << "\" covers the board";
            }
        }
    }
}

}  // namespace
