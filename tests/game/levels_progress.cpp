// Saved progress of the level selector: launch restore and jump, the preview keys, stores on
// pause and when a cleared level moves the progress, and the random-level sequence.
#include <gtest/gtest.h>

#include "game/levels/js_uiSliding.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "support/TestWorld.h"

namespace {

// Drives the level selector through scene launches, frames and engine events, then compares its
// static progress, its preview flags and the settings store. A test first sets the build list with
// useMenuScenes(), puts stored values in place if it needs them, and then calls launch(), which
// loads scene 0. Work the selector does after loading, such as the jump to another level, shows
// only once frames() has run. LevelProgress is static and so outlives a selector, while the
// preview flags belong to the instance.
class Progress : public pf::test::TestWorld {
protected:
    void useMenuScenes(int count) {
        pf::content::setRoots({pf::test::fixture("menus"), pf::test::fixture(""), std::string(PF_SOURCE_DIR) + "/content"});
        std::vector<std::string> list;
        // Scenes are named by index, so nine of them are s0 to s8 and a progress of 9 means that
        // all are cleared.
        for (int i = 0; i < count; ++i) list.push_back("scenes/s" + std::to_string(i) + ".json");
        pf::SceneManager::get().setBuildList(list);
    }
    // The ASSERT returns from launch() only; a test goes on after a failed load, which is why
    // several check selector() for null before using it.
    void launch() { ASSERT_TRUE(pf::SceneManager::get().loadNow(0).ok()); }
    pf::Settings& store() { return pf::Settings::get(); }
    js_uiSliding* selector() { return js_uiSliding::GetInstance(); }
};

TEST_F(Progress, FirstLaunchStoresPreviewKeysOnlyAndStays) {
    useMenuScenes(9);
    launch();
    frames(2);
    EXPECT_EQ(pf::SceneManager::get().activeIndex(), 0);
    EXPECT_EQ(js_uiSliding::LevelProgress, 0);
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store().getInt("FirstPreview", -1), 0);
    EXPECT_EQ(store().getInt("SecondPreview", -1), 0);
    EXPECT_FALSE(store().has("LevelProgress"));
    ASSERT_NE(selector(), nullptr);
    EXPECT_EQ(selector()->object().name(), "SlidingMenu");
    EXPECT_EQ(selector()->sliderIndex, 1);
}

struct LaunchCase {
    const char* name;
    int stored;
    int expectedScene;
    int expectedProgress;
    bool logsClamp;
};

class LaunchJump : public Progress, public ::testing::WithParamInterface<LaunchCase> {};

// Progress is both the number of cleared levels and the index of the first uncleared scene. With
// nine scenes a stored 7 lands on scene 7, while 9 has no scene to jump to and stays on scene 0.
TEST_P(LaunchJump, LandsOnFirstUnclearedLevel) {
    const auto& c = GetParam();
    useMenuScenes(9);
    store().setInt("LevelProgress", c.stored);
    launch();
    frames(2);
    EXPECT_EQ(pf::SceneManager::get().activeIndex(), c.expectedScene);
    EXPECT_EQ(js_uiSliding::LevelProgress, c.expectedProgress);
    // Counts the lines instead of looking for one, so a clamp that is logged twice fails too.
    int clampLines = 0;
    for (auto& l : pf::log::captured())
        if (l.text.find("LevelProgress") != std::string::npos && l.text.find("outside") != std::string::npos) ++clampLines;
    EXPECT_EQ(clampLines, c.logsClamp ? 1 : 0);
    // The page of the landing level.
    EXPECT_EQ(selector()->sliderIndex, js_uiSliding::PageStart(c.expectedScene + 1));
}

INSTANTIATE_TEST_SUITE_P(Stored, LaunchJump,
                         ::testing::Values(LaunchCase{"zero", 0, 0, 0, false}, LaunchCase{"seven", 7, 7, 7, false},
                                           LaunchCase{"last_level", 8, 8, 8, false},
                                           // Every level cleared: no jump.
                                           LaunchCase{"all_cleared", 9, 0, 9, false},
                                           LaunchCase{"too_large_clamped", 40, 0, 9, true},
                                           LaunchCase{"negative_clamped", -2, 0, 0, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Progress, PreviewFlagsReadOnlyExactOne) {
    useMenuScenes(9);
    const std::vector<std::pair<int, bool>> cases{{1, true}, {0, false}, {2, false}, {-1, false}};
    for (auto [stored, expected] : cases) {
        // Stored before launch(), since a launch is what reads the flags; each round loads scene 0
        // again to have them read afresh.
        store().setInt("FirstPreview", stored);
        store().setInt("SecondPreview", stored);
        launch();
        frames(1);
        ASSERT_NE(selector(), nullptr);
        EXPECT_EQ(selector()->FirstPreview, expected) << stored;
        EXPECT_EQ(selector()->SecondPreview, expected) << stored;
    }
}

TEST_F(Progress, MovedProgressIsStoredInTheSameFrame) {
    useMenuScenes(9);
    launch();
    frames(1);
    // What a cleared level does: the counter moves and a preview flag is stored at once.
    js_uiSliding::LevelProgress = 2;
    selector()->FirstPreview = false;
    store().setInt("FirstPreview", 0);
    frames(1);
    EXPECT_EQ(store().getInt("LevelProgress", -1), 2);
    // A store made after the frame's flush would still pass the getInt check above, but would
    // leave the settings dirty.
    EXPECT_FALSE(store().dirty()) << "progress and flags reach the file in the same flush";
}

TEST_F(Progress, PauseResumeAndQuitWriteAllThreeKeys) {
    useMenuScenes(9);
    launch();
    frames(1);
    for (const char* when : {"pause", "resume", "quit"}) {
        // The keys are removed each round so that values written by the previous event cannot
        // satisfy the checks. No frame runs between the assignments and the event, so the write
        // must come from the event itself.
        store().remove("LevelProgress");
        store().remove("FirstPreview");
        store().remove("SecondPreview");
        js_uiSliding::LevelProgress = 4;
        selector()->FirstPreview = true;
        selector()->SecondPreview = false;
        if (std::string(when) == "pause") pf::Engine::get().appPause(true);
        if (std::string(when) == "resume") pf::Engine::get().appPause(false);
        if (std::string(when) == "quit") pf::Engine::get().finish();
        EXPECT_EQ(store().getInt("LevelProgress", -1), 4) << when;
        EXPECT_EQ(store().getInt("FirstPreview", -1), 1) << when;
        EXPECT_EQ(store().getInt("SecondPreview", -1), 0) << when;
    }
}

TEST_F(Progress, SecondSelectorInOneSceneDestroysItself) {
    useMenuScenes(9);
    launch();
    frames(1);
    js_uiSliding* first = selector();
    auto made = load(R"({"objects": [{"name": "Extra", "components": [{"type": "js_uiSliding"}]}]})");
    ASSERT_EQ(made.size(), 1u);
    // The reference tests false once the object is destroyed, whereas the raw pointer in made[0]
    // would dangle after the next frame.
    pf::ObjRef extra(made[0]);
    frames(1);
    EXPECT_FALSE(extra);
    EXPECT_EQ(selector(), first);
}

TEST_F(Progress, RandomLevelLoadsAClearedLevel) {
    useMenuScenes(9);
    for (int progress : {0, 3}) {
        launch();
        frames(1);
        js_uiSliding::LevelProgress = progress;
        // The pick is random, so the test repeats it and checks a range: with progress 3 the scene
        // must be 0, 1 or 2.
        for (int run = 0; run < 6; ++run) {
            selector()->LoadRandomLevel();
            // The flag is true when a random load may start and false while one runs, so this also
            // proves that the next call comes during a run.
            EXPECT_FALSE(selector()->sw_LoadRandomLevel);
            // A second start while one runs is ignored.
            selector()->LoadRandomLevel();
            frames(40);  // 0.6 s of waits, then the load
            const int scene = pf::SceneManager::get().activeIndex();
            if (progress == 0) {
                EXPECT_EQ(scene, 0);
            } else {
                EXPECT_GE(scene, 0);
                EXPECT_LT(scene, progress);
            }
            // The selector is fetched again after the load, because a pointer taken before it may
            // belong to the scene that was left.
            ASSERT_NE(selector(), nullptr);
            EXPECT_TRUE(selector()->sw_LoadRandomLevel);
        }
    }
}

}  // namespace
