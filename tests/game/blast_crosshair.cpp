// The touch crosshair: dragging the first finger moves it in its own plane, a new touch over a
// collider copies its particle at the crosshair, and nothing else reacts.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/blast/js_Crosshair.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "support/TestWorld.h"

using nlohmann::json;

namespace {

constexpr glm::vec2 kCentre{640, 360};  // over the block
constexpr glm::vec2 kCorner{20, 20};    // over nothing

class BlastCrosshair : public pf::test::TestWorld {
protected:
    // A camera straight above a 4 × 4 block at the origin (screen up is +z), a second block on the
    // ignore-raycast layer to the right, and the crosshair with the given rotation and fields.
    js_Crosshair& start(glm::vec3 rotation = {0, 0, 0}, json fields = json::object()) {
        fields["particle"] = "blast/touch_spark.json";
        json doc = {{"objects",
                     {{{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"position", {0, 10, 0}},
                       {"rotation", {90, 0, 0}},
                       {"camera", {{"fov", 60}}}},
                      {{"name", "block"}, {"scale", {4, 0.2, 4}}, {"collider", {{"shape", "box"}}}},
                      {{"name", "ghost"},
                       {"layer", 2},
                       {"position", {8, 0, 0}},
                       {"scale", {4, 0.2, 4}},
                       {"collider", {{"shape", "box"}}}},
                      {{"name", "crosshair"},
                       {"position", {1, 1, -1}},
                       {"rotation", {rotation.x, rotation.y, rotation.z}},
                       {"components", {{{"type", "js_Crosshair"}, {"fields", fields}}}}}}}};
        load(doc.dump());
        frames(1);
        return *pf::world().find("crosshair")->get<js_Crosshair>();
    }
    static pf::Object& crosshair() { return *pf::world().find("crosshair"); }
    static std::vector<pf::Object*> sparks() {
        std::vector<pf::Object*> out;
        for (pf::Object* o : pf::world().allObjects())
            if (o->name() == "touch_spark") out.push_back(o);
        return out;
    }
    static void touch(int id, pf::TouchPhase phase, glm::vec2 topLeft) { pf::Input::get().setTouch(id, phase, topLeft); }
};

TEST_F(BlastCrosshair, WithoutAFingerNothingMovesOrSpawns) {
    start();
    const glm::vec3 at = crosshair().transform().position();
    frames(3);
    // A mouse pressed and dragged over the block is not a touch.
    auto& in = pf::Input::get();
    in.setPointerPixels(kCentre);
    in.setButton("Fire1", true);
    frames(1);
    in.setPointerPixels(kCentre + glm::vec2(30, -20));
    frames(1);
    in.setButton("Fire1", false);
    frames(2);
    EXPECT_EQ(crosshair().transform().position(), at);
    EXPECT_TRUE(sparks().empty());
}

TEST_F(BlastCrosshair, DragMovesAlongTheObjectsOwnAxesBySpeedPerPixel) {
    struct Case {
        const char* what;
        glm::vec3 rotation;
        float speed;
        glm::vec2 drag;  // top-left pixels: +y is down the screen
        glm::vec3 moved;
    } cases[] = {
        {"10 px right at the default speed", {0, 0, 0}, 0.5f, {10, 0}, {5, 0, 0}},
        {"up the screen is +y", {0, 0, 0}, 0.5f, {0, -4}, {0, 2, 0}},
        {"down and left", {0, 0, 0}, 0.25f, {-8, 4}, {-2, -1, 0}},
        {"turned a quarter about y: own x is world -z", {0, 90, 0}, 0.5f, {10, 0}, {0, 0, -5}},
        {"lying flat: own y is world +z", {90, 0, 0}, 0.1f, {0, -20}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        json fields = {{"speed", c.speed}};
        start(c.rotation, fields);
        const glm::vec3 at = crosshair().transform().position();
        touch(0, pf::TouchPhase::Began, kCorner);
        frames(1);
        touch(0, pf::TouchPhase::Moved, kCorner + c.drag);
        frames(1);
        const glm::vec3 d = crosshair().transform().position() - at;
        EXPECT_NEAR(d.x, c.moved.x, 1e-4f);
        EXPECT_NEAR(d.y, c.moved.y, 1e-4f);
        EXPECT_NEAR(d.z, c.moved.z, 1e-4f);
        // Holding still afterwards moves nothing more.
        touch(0, pf::TouchPhase::Stationary, kCorner + c.drag);
        frames(2);
        const glm::vec3 still = crosshair().transform().position() - at;
        EXPECT_NEAR(glm::length(still - d), 0.0f, 1e-5f);
    }
}

TEST_F(BlastCrosshair, ANewTouchOverAColliderSpawnsOneCopyAtTheCrosshair) {
    struct Case {
        const char* what;
        std::vector<glm::vec2> landing;  // fingers that land in the same frame
        std::size_t copies;
    } cases[] = {
        {"over the block, far from the crosshair", {kCentre}, 1},
        {"over empty space", {kCorner}, 0},
        {"over a collider rays ignore", {{1120, 360}}, 0},
        {"two fingers over the block", {kCentre, kCentre + glm::vec2(40, 0)}, 2},
        {"one over the block, one over nothing", {kCorner, kCentre}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({0, 30, 0});
        for (std::size_t i = 0; i < c.landing.size(); ++i)
            touch(static_cast<int>(i), pf::TouchPhase::Began, c.landing[i]);
        frames(1);
        auto made = sparks();
        ASSERT_EQ(made.size(), c.copies);
        for (pf::Object* s : made) {
            EXPECT_EQ(s->transform().position(), glm::vec3(1, 1, -1));
            EXPECT_NEAR(s->transform().eulerAngles().y, 30.0f, 1e-3f);
        }
        // Fingers resting on the block spawn no more, and the copies stay: they end by themselves.
        frames(120);
        EXPECT_EQ(sparks().size(), c.copies);
    }
}

TEST_F(BlastCrosshair, TheFirstFingersDragTakesTheFrame) {
    start();
    const glm::vec3 at = crosshair().transform().position();
    touch(0, pf::TouchPhase::Began, kCorner);
    frames(1);
    // A second finger lands on the block while the first moves: the crosshair moves, no copy.
    touch(0, pf::TouchPhase::Moved, kCorner + glm::vec2(2, 0));
    touch(1, pf::TouchPhase::Began, kCentre);
    frames(1);
    EXPECT_NEAR(crosshair().transform().position().x - at.x, 1.0f, 1e-5f);
    EXPECT_TRUE(sparks().empty());
    // That finger has begun and is gone; a third landing while the first rests does spawn.
    touch(2, pf::TouchPhase::Began, kCentre);
    frames(1);
    EXPECT_EQ(sparks().size(), 1u);
    // Only the first finger drags: the second moving changes nothing.
    const glm::vec3 before = crosshair().transform().position();
    touch(1, pf::TouchPhase::Moved, kCentre + glm::vec2(50, 50));
    frames(1);
    EXPECT_EQ(crosshair().transform().position(), before);
    EXPECT_EQ(sparks().size(), 1u);
}

// Every shipped level: one crosshair, over its board, with its particle and a speed that suits a
// finger (at 0.5 units per pixel a short flick would throw it far off the board).
TEST_F(BlastCrosshair, TheShippedLevelsCarryOneCrosshairOverTheBoard) {
    const json build = json::parse(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"));
    for (int scene = 0; scene < static_cast<int>(build["scenes"].size()); ++scene) {
        SCOPED_TRACE(build["scenes"][scene].get<std::string>());
        auto run = pf::test::runGame({"--headless", "--data-dir", pf::test::tempDir(), "--scene", std::to_string(scene),
                                      "--frames", "2"});
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<json> crosshairs;
        std::vector<json> boards;  // a board may be made of several slabs (round a hole, say)
        for (const json& o : run.dump["objects"]) {
            if (o["name"] == "bBoard_phys") boards.push_back(o);
            for (const json& c : o["components"])
                if (c["type"] == "js_Crosshair") crosshairs.push_back({{"object", o}, {"fields", c["fields"]}});
        }
        ASSERT_EQ(crosshairs.size(), 1u);
        const json& fields = crosshairs[0]["fields"];
        EXPECT_FALSE(fields["particle"].get<std::string>().empty());
        EXPECT_GT(fields["speed"].get<float>(), 0.0f);
        EXPECT_LT(fields["speed"].get<float>(), 0.1f);
        ASSERT_FALSE(boards.empty());
        const json& at = crosshairs[0]["object"]["position"];
        const json* under = nullptr;
        for (const json& board : boards) {
            bool over = true;
            for (int axis : {0, 2})
                over = over && std::abs(at[axis].get<float>() - board["position"][axis].get<float>()) <=
                                   board["scale"][axis].get<float>() / 2;
            if (over) under = &board;
        }
        ASSERT_NE(under, nullptr) << "the crosshair is over no board";
        EXPECT_GT(at[1].get<float>(), (*under)["position"][1].get<float>() + (*under)["scale"][1].get<float>() / 2);
    }
}

// Through the game binary and its input script, in a shipped level: a finger lands on the board
// (a spark at the crosshair), then drags 100 px right and 40 px up the screen.
TEST_F(BlastCrosshair, AScriptedFingerSparksAndDragsInALevel) {
    const std::string dir = pf::test::tempDir();
    pf::test::writeFile(dir + "/settings.json", R"({"T1": " ", "T2": " "})");
    std::string script = R"({"frame":120,"touch":{"id":0,"phase":"began","px":[640,400]}})" "\n";
    script += R"({"frame":121,"dump":")" + dir + R"(/landed.json"})" "\n";
    for (int i = 1; i <= 10; ++i)
        script += R"({"frame":)" + std::to_string(121 + i) + R"(,"touch":{"id":0,"phase":"moved","px":[)" +
                  std::to_string(640 + 10 * i) + "," + std::to_string(400 - 4 * i) + "]}}\n";
    pf::test::writeFile(dir + "/drag.jsonl", script);
    auto run = pf::test::runGame({"--headless", "--data-dir", dir, "--scene", "1", "--input", dir + "/drag.jsonl",
                                  "--frames", "135"});
    ASSERT_EQ(run.status, 0) << run.output;

    auto crosshairIn = [](const json& dump, json& fields) {
        for (const json& o : dump["objects"])
            for (const json& c : o["components"])
                if (c["type"] == "js_Crosshair") {
                    fields = c["fields"];
                    return glm::vec3(o["position"][0], o["position"][1], o["position"][2]);
                }
        ADD_FAILURE() << "no crosshair";
        return glm::vec3(0.0f);
    };
    const json landed = json::parse(pf::test::readFile(dir + "/landed.json"));
    json fields;
    const glm::vec3 start = crosshairIn(landed, fields);
    int sparks = 0;
    for (const json& o : landed["objects"])
        if (o["name"] == "fx_touch") {
            ++sparks;
            EXPECT_NEAR(glm::length(glm::vec3(o["position"][0], o["position"][1], o["position"][2]) - start), 0.0f, 1e-4f);
        }
    EXPECT_EQ(sparks, 1);

    const float speed = fields["speed"].get<float>();
    const glm::vec3 moved = crosshairIn(run.dump, fields) - start;
    // Lying flat: screen right is world +x, screen up is world +z.
    EXPECT_NEAR(moved.x, 100 * speed, 1e-4f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 40 * speed, 1e-4f);
}

}  // namespace
