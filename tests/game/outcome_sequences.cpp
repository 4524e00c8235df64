// The victory and defeat sequences in a real level: the victory button's three destinations
// and its alternating text, the defeat's single reload 1.25 s of game time later, and what both
// do to the HUD, an open pause menu and the sounds.
#include <gtest/gtest.h>

#include <optional>

#include "game/audio/js_MusicManager.h"
#include "game/levels/js_uiSliding.h"
#include "game/outcome/js_EffectWinActivator.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/render/TextMesh.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "tests/game/sequences_support.h"

namespace pf::test {
namespace {

// Drives the victory and defeat effects by sending the activation message straight to the effect
// object, so no shot or judge is involved. Each test loads a level, sends the message, steps
// frames and then reads the outcome from the drawn widgets, the record of played sounds, the
// object states and the active scene index. Frames must pass between the message and a check on
// the button or the reload, because both come after a delay.
constexpr float kDt = 1.0f / 60.0f;
// The order gives the scene indices used below: 0 and 1 are the tutorials and 2 is the last scene,
// with nothing after it.
const std::vector<std::string> kBuild = {"sequences/flat_tutorial1.json", "sequences/flat_tutorial2.json",
                                         "sequences/flat.json"};

class Sequences : public SequenceWorld {
protected:
    // The progress is static and outlives a test, so it is set for every level, and before the
    // load so that starting objects already see it. T1 and T2 mark the tutorials as seen.
    void startLevel(int scene, int progress) {
        Settings::get().setString("T1", " ");
        Settings::get().setString("T2", " ");
        js_uiSliding::LevelProgress = progress;
        loadLevel(kBuild, scene);
        frames(5);
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void send(const char* object, const char* type, const char* message) {
        ASSERT_TRUE(world().send(*find(object), type, message)) << object << " " << message;
    }
    // Counts every recorded play of the clip, finished or not, so a sound started twice shows up
    // as 2.
    static int plays(const std::string& clip) {
        int n = 0;
        for (const auto& p : audio::plays()) n += p.clip == clip;
        return n;
    }
    // The victory button's text in the last GUI pass, if it was drawn.
    static std::optional<std::string> winButtonText() {
        for (const auto& w : gui().widgets())
            if (w.kind == "button" && (w.text == "LEVEL CLEARED!" || w.text == "NEXT LEVEL")) return w.text;
        return std::nullopt;
    }
};

struct WinCase {
    const char* name;
    int scene, progress;
    // Holds more than one scene only where the choice is random.
    std::vector<int> destinations;  // the scene loaded by the button is one of these
};

class VictoryButton : public Sequences, public ::testing::WithParamInterface<WinCase> {};

TEST_P(VictoryButton, LeadsOn) {
    const auto& c = GetParam();
    startLevel(c.scene, c.progress);
    send("fx_effectWin", "js_EffectWinActivator", "ActivateWin");
    // 32 frames are about 0.53 s: just past the button's appearance at 0.5 s and well before its
    // text changes at 2 s.
    frames(32);
    ASSERT_TRUE(winButtonText());
    const GuiWidget* button = widget("LEVEL CLEARED!");
    ASSERT_NE(button, nullptr);
    // (W div 2) − 0.5 × 0.6 W, (H div 2) + 0.125 H on 1280 × 720.
    EXPECT_EQ(button->rect, (Rect{256, 450, 768, 90}));
    // Nothing is drawn over the button: an empty label in its style would hide its text.
    for (const auto& w : gui().widgets()) EXPECT_FALSE(w.kind == "label" && w.rect == button->rect) << c.name;

    click("LEVEL CLEARED!");
    frames(50);  // the random-level sequence takes 0.6 s
    const int loaded = SceneManager::get().activeIndex();
    EXPECT_NE(std::find(c.destinations.begin(), c.destinations.end(), loaded), c.destinations.end())
        << "loaded scene " << loaded;
}

// A scene at or below the progress leads to the next one, and a scene above it leads back to the
// progress. The last scene has no next, so with progress 2 either earlier scene is accepted, but
// not scene 2 itself.
INSTANTIATE_TEST_SUITE_P(
    Table, VictoryButton,
    ::testing::Values(WinCase{"at_progress_next_scene", 0, 0, {1}},
                      WinCase{"cleared_level_next_scene", 0, 2, {1}},
                      WinCase{"ahead_of_progress_goes_to_progress", 1, 0, {0}},
                      WinCase{"last_scene_random_cleared_level", 2, 2, {0, 1}},
                      WinCase{"last_scene_ahead_of_progress", 2, 0, {0}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Sequences, VictoryAnnouncesOnceSwitchesTheHudOffAndAlternatesTheButtonText) {
    startLevel(2, 2);
    auto* hud = js_LevelRestart::instance.get();
    ASSERT_NE(hud, nullptr);
    const double t0 = time().time;
    send("fx_effectWin", "js_EffectWinActivator", "ActivateWin");
    // Read before any frame runs: the HUD must go off within the call.
    EXPECT_FALSE(hud->enabled());
    EXPECT_EQ(find("Announcement")->get<TextMesh>()->getText(), "Victory!!!");
    EXPECT_EQ(plays("sounds/victory.wav"), 1);

    // (time since the call, text) at every change of the button.
    std::vector<std::pair<float, std::string>> changes;
    std::string last;
    // Seven seconds take in the four changes up to 6 s.
    for (int f = 0; f < 7 * 60; ++f) {
        frames(1);
        // Sent about 1 s in, while the button is showing. If it restarted the sequence, the later
        // changes would miss their times.
        if (f == 60) send("fx_effectWin", "js_EffectWinActivator", "ActivateWin");
        // No button counts as empty text, so its first appearance is recorded as a change, and so
        // would be any disappearance.
        const std::string now = winButtonText().value_or("");
        if (now != last) changes.push_back({static_cast<float>(time().time - t0), now});
        last = now;
    }
    EXPECT_EQ(plays("sounds/victory.wav"), 1) << "a second call changes nothing";
    ASSERT_GE(changes.size(), 4u);
    const std::vector<std::pair<float, std::string>> expected = {
        {0.5f, "LEVEL CLEARED!"}, {2.0f, "NEXT LEVEL"}, {4.0f, "LEVEL CLEARED!"}, {6.0f, "NEXT LEVEL"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Allows 2.5 frames, about 0.04 s, since a change is only seen at the end of a frame.
        EXPECT_NEAR(changes[i].first, expected[i].first, 2.5f * kDt) << i;
        EXPECT_EQ(changes[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(SceneManager::get().activeIndex(), 2) << "victory never leaves the level by itself";
}

TEST_F(Sequences, EitherSequenceClosesAnOpenPauseMenu) {
    for (const char* message : {"ActivateWin", "ActivateLoss"}) {
        // Loading afresh for each message discards the HUD and menu state the previous pass left.
        startLevel(2, 2);
        js_LevelRestart::instance->DPM();
        frames(2);
        auto* music = js_MusicManager::instance.get();
        // Proves the menu is really open; otherwise the checks after the message would pass
        // without anything having been closed.
        ASSERT_TRUE(music && music->paused) << message;
        ASSERT_TRUE(find("_Varnholt/PauseMenu/bgQuad")->activeSelf());
        if (std::string(message) == "ActivateWin")
            send("fx_effectWin", "js_EffectWinActivator", message);
        else
            send("fx_effectLoss", "js_EffectLossActivator", message);
        frames(2);
        EXPECT_FALSE(music->paused) << message;
        EXPECT_FALSE(find("_Varnholt/PauseMenu/bgQuad")->activeSelf()) << message;
        EXPECT_FALSE(js_LevelRestart::instance->enabled()) << message;
    }
}

class Defeat : public Sequences, public ::testing::WithParamInterface<bool> {};

TEST_P(Defeat, ReloadsTheSameSceneOnce125SecondsOfGameTimeLater) {
    const bool slowMotion = GetParam();
    startLevel(2, 0);
    if (slowMotion) Input::get().setButton("Fire2", true);
    // Lets the held button take effect before the start times are read, so the whole delay runs at
    // one time scale.
    frames(1);
    // Turns false once the reload destroys the old scene's object. The scene index can't show
    // this, as it is 2 before and after.
    ObjRef loss(find("fx_effectLoss"));
    const double t0 = time().time;
    const double real0 = time().unscaledTime;
    send("fx_effectLoss", "js_EffectLossActivator", "ActivateLoss");
    EXPECT_EQ(find("Announcement")->get<TextMesh>()->getText(), "Fail!!!\n\nRestarting");
    EXPECT_EQ(plays("sounds/defeat.wav"), 1);
    std::optional<double> reloadAt, reloadReal;
    // 600 frames leave room for the slow case, which needs 1.25 / 0.2 = 6.25 s, or 375 frames.
    for (int f = 0; f < 10 * 60 && !reloadAt; ++f) {
        if (f == 20) send("fx_effectLoss", "js_EffectLossActivator", "ActivateLoss");  // a second shredded white
        frames(1);
        if (!loss) {
            reloadAt = time().time - t0;
            reloadReal = time().unscaledTime - real0;
        }
    }
    ASSERT_TRUE(reloadAt);
    const float scale = slowMotion ? 0.2f : 1.0f;
    // A frame advances game time by only a fifth as much in slow motion, so the tolerance shrinks
    // with it; the real-time check keeps two full frames.
    EXPECT_NEAR(*reloadAt, 1.25, 2.0 * kDt * scale);
    EXPECT_NEAR(*reloadReal, 1.25 / scale, 2.0 * kDt);
    EXPECT_EQ(SceneManager::get().activeIndex(), 2);
    EXPECT_EQ(plays("sounds/defeat.wav"), 1);

    ObjRef fresh(find("fx_effectLoss"));
    ASSERT_TRUE(fresh);
    // A reload queued by the second call would fall due some 20 frames after the first, well
    // within these 180.
    frames(3 * 60);
    EXPECT_TRUE(fresh) << "no second reload";
}

INSTANTIATE_TEST_SUITE_P(TimeScale, Defeat, ::testing::Values(false, true),
                         [](const auto& tc) { return std::string(tc.param ? "slow_motion" : "normal"); });

}  // namespace
}  // namespace pf::test
