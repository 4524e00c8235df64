// The launch mark: the three ways it stops short, each with its one error line, the mark itself
// when every Java piece is there, and when it goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/publisher/OrvaneMarker.h"
#include "platform/bridge/DesktopVm.h"
#include "platform/log/Log.h"
#include "support/TestWorld.h"

namespace {

namespace desktop = pf::bridge::desktop;

class PublisherMarker : public pf::test::TestWorld {
protected:
    void addMarker(const std::string& name = "marker") {
        load(R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "OrvaneMarker"}]}]})");
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : pf::log::captured()) out.push_back(l.text);
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(PublisherMarker, EachMissingJavaPieceStopsWithItsOwnLine) {
    struct Case {
        const char* what;
        bool player, activity, marker;
        Lines log;
    } cases[] = {
        {"desktop: no Java class at all", false, false, false, {"OrvaneMarker:: couldnt not find GameActivity class"}},
        {"the SDK alone, no player class", false, false, true, {"OrvaneMarker:: couldnt not find GameActivity class"}},
        {"player class without a running activity", true, false, true,
         {"OrvaneMarker:: couldnt not find currentActivityObject"}},
        {"the SDK's marker class left out of the app", true, true, false,
         {"OrvaneMarker:: couldnt not find OrvaneMarker class"}},
        {"everything there", true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        pf::bridge::JavaObject activity;
        if (c.player) desktop::defineClass(orvane::kPlayerClass);
        if (c.activity) activity = desktop::defineStaticObject(orvane::kPlayerClass, "currentActivity");
        if (c.marker) desktop::defineStaticMethod(orvane::kMarkerClass, "markAppWasRun");
        addMarker();
        frames(1);
        EXPECT_EQ(lines(), c.log);
        for (const auto& l : pf::log::captured()) EXPECT_EQ(l.level, pf::log::Level::Error);
        const auto& calls = desktop::calls();
        if (c.log.empty()) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].cls, orvane::kMarkerClass);
            EXPECT_EQ(calls[0].method, "markAppWasRun");
            ASSERT_EQ(calls[0].args.size(), 1u);
            EXPECT_EQ(calls[0].args[0].id, activity.id);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(PublisherMarker, SendsOnceBeforeItsFirstFrameAndAgainForEveryNewMarker) {
    desktop::defineStaticObject(orvane::kPlayerClass, "currentActivity");
    desktop::defineStaticMethod(orvane::kMarkerClass, "markAppWasRun");
    addMarker();
    EXPECT_TRUE(desktop::calls().empty());  // created, not started yet
    frames(1);
    EXPECT_EQ(desktop::calls().size(), 1u);
    frames(5);
    EXPECT_EQ(desktop::calls().size(), 1u);
    // No guard: a marker that comes with a later scene marks again.
    addMarker("marker2");
    frames(1);
    EXPECT_EQ(desktop::calls().size(), 2u);
    EXPECT_TRUE(pf::log::captured().empty());
}

// The marker's object outlives the scene load of a launch jump, and no more: reloading the scene
// that holds it sends the mark again but leaves one marker, not one more per load.
TEST_F(PublisherMarker, AKeptMarkerGoesWithTheSceneItStartedIn) {
    const std::string dir = pf::test::tempDir();
    auto roots = pf::content::roots();
    roots.push_back(dir);
    pf::content::setRoots(roots);
    pf::test::writeFile(dir + "/marked.json", R"({"objects": [{"name": "LaunchMarker", "persistent": true,
                                                  "components": [{"type": "OrvaneMarker"}]}]})");
    pf::test::writeFile(dir + "/plain.json", R"({"objects": [{"name": "board"}]})");
    pf::SceneManager::get().setBuildList({"marked.json", "plain.json"});
    desktop::defineStaticObject(orvane::kPlayerClass, "currentActivity");
    desktop::defineStaticMethod(orvane::kMarkerClass, "markAppWasRun");
    // Scene 0 hands over to scene 1 before it runs a frame, as a launch with stored progress does.
    ASSERT_TRUE(pf::SceneManager::get().loadNow(0).ok());
    ASSERT_TRUE(pf::SceneManager::get().loadNow(1).ok());
    frames(1);
    EXPECT_EQ(desktop::calls().size(), 1u) << "the mark goes out in the level the launch resumes at";
    for (int i = 0; i < 20; ++i) {
        pf::SceneManager::get().loadScene(i % 2);
        frames(2);
    }
    EXPECT_EQ(desktop::calls().size(), 11u) << "each load of the marked scene marks again";
    EXPECT_LE(pf::world().findAll<OrvaneMarker>(true).size(), 1u);
}

// The game binary on desktop: scene 0 carries the marker, whose only trace is the line of the
// missing player class, also when a stored progress moves the launch on to a later level before
// scene 0 has run a frame; the game goes on to its last frame.
TEST_F(PublisherMarker, TheDesktopLaunchLogsTheMissingPlayerClassOnce) {
    struct Case {
        const char* settings;
        int scene;
    } cases[] = {{nullptr, 0}, {R"({"LevelProgress": 3, "T1": " ", "T2": " "})", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "first launch");
        const std::string data = pf::test::tempDir();
        if (c.settings) pf::test::writeFile(data + "/settings.json", c.settings);
        auto run = pf::test::runGame({"--headless", "--data-dir", data, "--frames", "30"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.dump["frame"].get<int>(), 30);
        EXPECT_EQ(run.dump["scene"]["index"].get<int>(), c.scene);
        int marks = 0;
        for (const auto& line : run.dump["log"]) {
            const std::string text = line.get<std::string>();
            if (text.find("OrvaneMarker") != std::string::npos) {
                ++marks;
                EXPECT_EQ(text, "error: OrvaneMarker:: couldnt not find GameActivity class");
            }
            EXPECT_EQ(text.find("bridge:"), std::string::npos) << text;
        }
        EXPECT_EQ(marks, 1);
    }
}

}  // namespace
