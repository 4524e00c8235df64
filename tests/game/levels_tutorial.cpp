// The first-run tutorial of the first two levels and the progress reset that arms it again:
// which panel shows, when the shot is blocked, what is stored, and the demonstration blast.
#include <gtest/gtest.h>

#include "game/blast/js_Click.h"
#include "game/levels/ResetProgress.h"
#include "game/levels/Tutorial1.h"
#include "game/levels/js_uiSliding.h"
#include "game/ui/Credits.h"
#include "game/ui/Exit.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "game/outcome/js_uiBomb.h"
#include "platform/settings/Settings.h"
#include "tests/game/sequences_support.h"

namespace pf::test {
namespace {

// Cases run real scenes: stored values go in first where needed, a scene is loaded by its index in
// kBuild, frames pass and buttons are pressed by caption, then panels, the static tutorial flag,
// the bomb counter and the store are read back. The order matters, because the marks "T1" and "T2"
// are consulted while a scene starts, so setting them later would have no effect on its panels.
// Indices 0 and 1 are the levels with tutorials; index 2 is the level without panels.
const std::vector<std::string> kBuild = {"sequences/flat_tutorial1.json", "sequences/flat_tutorial2.json",
                                         "sequences/flat.json"};

class Tutorial : public SequenceWorld {
protected:
    // A missing object fails the test here and then reads as hidden, so a misspelt path cannot
    // slip through an EXPECT_FALSE.
    bool shown(const char* path) {
        Object* o = find(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeSelf();
    }
    // Returns -1 when the counter is missing, a value no expectation here accepts, so the failure
    // is reported without a null dereference.
    int bombs() {
        Object* o = find("uiBombs");
        js_uiBomb* counter = o ? o->get<js_uiBomb>() : nullptr;
        EXPECT_NE(counter, nullptr) << "no bomb counter";
        return counter ? counter->bombAmmount : -1;
    }
};

TEST_F(Tutorial, FirstLaunchWalksThroughThreePanelsAndEndsWithTheDemonstrationBlast) {
    loadLevel(kBuild, 0);
    // No frame has been stepped by the test yet, which pins the decision to the load itself.
    EXPECT_TRUE(Tutorial1::TutuorialIsActive) << "decided at creation, before the blast controller starts";
    EXPECT_TRUE(Settings::get().has("T1")) << "stored as soon as the panel shows";
    frames(2);
    EXPECT_TRUE(shown("TutorialPanel1"));
    EXPECT_FALSE(shown("TutorialPanel2"));
    EXPECT_FALSE(shown("TutorialPanel3"));
    EXPECT_FALSE(shown("TutorialOutOfBombs"));
    ASSERT_TRUE(js_Click::instance);
    ASSERT_TRUE(js_Click::instance->MildRepeatingExplosion);
    EXPECT_FALSE(js_Click::instance->MildRepeatingExplosion->activeSelf()) << "aim indicator hidden meanwhile";

    click("Next");
    EXPECT_FALSE(shown("TutorialPanel1"));
    EXPECT_TRUE(shown("TutorialPanel2"));
    EXPECT_TRUE(Tutorial1::TutuorialIsActive);
    frames(1);
    click("Next");
    EXPECT_TRUE(shown("TutorialPanel3"));
    EXPECT_TRUE(Tutorial1::TutuorialIsActive);
    frames(1);
    // Read just before the last button, so the drop from 3 to 2 can only come from that click.
    EXPECT_EQ(bombs(), 3);
    click("Show me");
    EXPECT_FALSE(shown("TutorialPanel3"));
    EXPECT_FALSE(Tutorial1::TutuorialIsActive);
    EXPECT_TRUE(js_Click::instance->MildRepeatingExplosion->activeSelf());
    EXPECT_EQ(bombs(), 2) << "the demonstration blast takes one of the level's bombs";
    const glm::vec3 at = find("_Varnholt/blast")->transform().position();
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, 0.52f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
}

TEST_F(Tutorial, StoredMarksKeepThePanelsHidden) {
    // A relaunch after quitting during panel 2: "T1" was stored when panel 1 showed.
    Settings::get().setString("T1", " ");
    Settings::get().setString("T2", " ");
    Tutorial1::TutuorialIsActive = true;  // left set by an earlier level of the run
    loadLevel(kBuild, 0);
    frames(2);
    EXPECT_FALSE(Tutorial1::TutuorialIsActive);
    for (const char* p : {"TutorialPanel1", "TutorialPanel2", "TutorialPanel3", "TutorialOutOfBombs"})
        EXPECT_FALSE(shown(p)) << p;
    // The first load has just cleared the flag; it is raised again so that the second level has to
    // clear it by itself.
    Tutorial1::TutuorialIsActive = true;
    SceneManager::get().loadScene(1);
    frames(2);
    EXPECT_FALSE(Tutorial1::TutuorialIsActive);
    EXPECT_FALSE(shown("TutorialPanelLevel2"));
}

TEST_F(Tutorial, SecondLevelShowsOnePanelOnce) {
    loadLevel(kBuild, 1);
    EXPECT_TRUE(Tutorial1::TutuorialIsActive);
    EXPECT_TRUE(Settings::get().has("T2"));
    EXPECT_FALSE(Settings::get().has("T1"));
    frames(2);
    EXPECT_TRUE(shown("TutorialPanelLevel2"));
    click("Let's go");
    EXPECT_FALSE(shown("TutorialPanelLevel2"));
    EXPECT_FALSE(Tutorial1::TutuorialIsActive);
    EXPECT_EQ(bombs(), 3) << "no demonstration blast in the second level";
    SceneManager::get().loadScene(1);
    frames(2);
    EXPECT_FALSE(shown("TutorialPanelLevel2"));
}

// Leaving a level with a panel open must not block the shot in a level without panels.
TEST_F(Tutorial, LeavingALevelWithAPanelOpenClearsTheFlag) {
    loadLevel(kBuild, 0);
    frames(2);
    ASSERT_TRUE(Tutorial1::TutuorialIsActive);
    // Scene 2 has no panels, so nothing the player could close there would lower the flag.
    SceneManager::get().loadScene(2);
    frames(1);
    EXPECT_FALSE(Tutorial1::TutuorialIsActive);
    EXPECT_TRUE(Settings::get().has("T1")) << "the mark stays stored";
    SceneManager::get().loadScene(0);
    frames(2);
    EXPECT_FALSE(shown("TutorialPanel1")) << "and the tutorial is not shown again";
}

TEST_F(Tutorial, RunningOutOfBombsInTheFirstLevelShowsItsPanel) {
    // Keeps the opening panels hidden, which would otherwise hold the flag raised and the shot
    // blocked.
    Settings::get().setString("T1", " ");
    loadLevel(kBuild, 0);
    frames(40);  // past the half second in which input is off
    auto* counter = find("uiBombs")->get<js_uiBomb>();
    // Calls the blast directly instead of pressing on the board; three blasts take the counter
    // from 3 to 0.
    for (int i = 0; i < 3; ++i) js_Click::instance->SimulateExplosion(-4.0f, 0.0f);
    EXPECT_EQ(counter->bombAmmount, 0);
    // No frame runs after the last blast, so the panel has to open within that call.
    EXPECT_TRUE(shown("TutorialOutOfBombs"));
    frames(2);
    click("OK");
    EXPECT_FALSE(shown("TutorialOutOfBombs"));
}

class Reset : public SequenceWorld {};

TEST_F(Reset, ConfirmWipesProgressAndMarksAndRestartsTheFirstLevelWithItsTutorial) {
    auto& store = Settings::get();
    store.setInt("LevelProgress", 2);
    store.setInt("Stars_1", 3);
    store.setInt("Stars_2", 1);
    // Lacks the underscore of "Stars_1" and "Stars_2", so it catches a wipe that matches on
    // "Stars" alone.
    store.setString("StarsShown", "a key of another name that only starts alike");
    store.setInt("FirstPreview", 1);
    store.setInt("SecondPreview", 1);
    store.setString("T1", " ");
    store.setString("T2", " ");
    store.setInt("M_Mute", 0);
    loadLevel(kBuild, 2);
    frames(2);
    ASSERT_TRUE(ResetProgress::instance);
    EXPECT_FALSE(ResetProgress::Active());
    ResetProgress::instance->ShowDialog();
    frames(1);
    EXPECT_TRUE(ResetProgress::Active());
    click("Reset");
    frames(2);
    EXPECT_FALSE(ResetProgress::Active());
    EXPECT_EQ(SceneManager::get().activeIndex(), 0);
    EXPECT_EQ(js_uiSliding::LevelProgress, 0);
    // The default of -1 tells a stored 0 from a removed key: progress and previews must exist with
    // the value 0, while the star counts must be gone.
    EXPECT_EQ(store.getInt("LevelProgress", -1), 0);
    EXPECT_EQ(store.getInt("FirstPreview", -1), 0);
    EXPECT_EQ(store.getInt("SecondPreview", -1), 0);
    EXPECT_FALSE(store.has("T2"));
    EXPECT_FALSE(store.has("Stars_1"));
    EXPECT_FALSE(store.has("Stars_2"));
    EXPECT_TRUE(store.has("StarsShown"));
    EXPECT_EQ(store.getInt("M_Mute", -1), 0) << "the audio switches stay";
    // Scene 0 starts as on a first launch: its tutorial shows (and stores "T1" again).
    EXPECT_TRUE(Tutorial1::TutuorialIsActive);
    Object* panel = find("TutorialPanel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(store.has("T1"));
    ASSERT_TRUE(js_uiSliding::instance);
    EXPECT_FALSE(js_uiSliding::instance->FirstPreview);
    EXPECT_FALSE(js_uiSliding::instance->SecondPreview);
}

TEST_F(Reset, CancelLeavesEveryKeyAsItWas) {
    auto& store = Settings::get();
    store.setInt("LevelProgress", 2);
    store.setString("T1", " ");
    loadLevel(kBuild, 2);
    frames(2);
    // A copy taken after the level has started, so keys written during loading do not count as a
    // change.
    const auto before = store.values();
    ASSERT_TRUE(ResetProgress::instance);
    ResetProgress::instance->ShowDialog();
    frames(1);
    click("Cancel");
    EXPECT_FALSE(ResetProgress::Active());
    EXPECT_EQ(SceneManager::get().activeIndex(), 2);
    EXPECT_EQ(store.values(), before);
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

// While a panel shows, a press on the board neither aims nor fires; once it is hidden the same
// press does.
class PanelsBlockTheShot : public SequenceWorld, public ::testing::WithParamInterface<const char*> {};

// Fires twice at the same spot, first with the panel open and then after closing it. The second
// shot is the control: it takes the counter from 3 to 2, which shows that the panel stopped the
// first one, not a bad aim or input still being off.
TEST_P(PanelsBlockTheShot, UntilHidden) {
    const std::string panel = GetParam();
    Settings::get().setString("T1", " ");
    Settings::get().setString("T2", " ");
    loadLevel(kBuild, 2);
    frames(40);  // past the half second without input
    auto* counter = find("uiBombs")->get<js_uiBomb>();
    // The parameter equals one of the three names, so one line acts per call and the other two do
    // nothing.
    auto show = [&](bool on) {
        if (panel == "credits") on ? Credits::instance->ShowCredits() : Credits::instance->GideCredits();
        if (panel == "exit") on ? Exit::instance->ShowExit() : Exit::instance->HideExit();
        if (panel == "reset") on ? ResetProgress::instance->ShowDialog() : ResetProgress::instance->CloseDialog();
    };
    // A full press: the pointer is placed at x -3, the button is held for two frames and then
    // released for two, so frames see both the press and the release.
    auto shoot = [&] {
        ScriptActions::get().find("pointer")->apply(nlohmann::json{{"world", {-3, 0, 0}}});
        Input::get().setButton("Fire1", true);
        frames(2);
        Input::get().setButton("Fire1", false);
        frames(2);
    };
    show(true);
    frames(1);
    shoot();
    EXPECT_EQ(counter->bombAmmount, 3) << panel << " shown";
    EXPECT_FALSE(js_Click::instance->sw_click);
    show(false);
    frames(1);
    shoot();
    EXPECT_EQ(counter->bombAmmount, 2) << panel << " hidden";
}

// A new panel needs a name here and a matching line in show; without that line nothing opens, the
// first shot goes off and the case fails.
INSTANTIATE_TEST_SUITE_P(Panels, PanelsBlockTheShot, ::testing::Values("credits", "exit", "reset"));

}  // namespace
}  // namespace pf::test
