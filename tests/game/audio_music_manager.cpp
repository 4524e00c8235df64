// The music manager: stored switches at launch, flips, the single surviving manager and the
// random rotation over the tracks.
#include <gtest/gtest.h>

#include "game/audio/js_MusicManager.h"
#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace {

// Builds a clip in memory, with no file or samples behind it, so a test picks the length that
// times the rotation.
pf::Asset<pf::AudioClip> clip(const std::string& name, float seconds) {
    auto c = std::make_shared<pf::AudioClip>();
    c->name = name;
    c->length = seconds;
    c->frequency = 22050;
    c->channels = 1;
    return {name, c};
}

class Music : public pf::test::TestWorld {
protected:
    // A manager whose scene starts both switches off ("false"), as the shipped scenes do.
    js_MusicManager* makeManager(const std::string& name = "mm", bool sceneMute = false) {
        // Spliced into the scene text without quotes, so the fields arrive as JSON booleans.
        const std::string m = sceneMute ? "true" : "false";
        auto made = load(R"({"objects": [{"name": ")" + name + R"(", "audio": {},
            "components": [{"type": "js_MusicManager", "fields": {"M_Mute": )" + m + R"(, "S_Mute": )" + m + "}}]}]}");
        return made.empty() ? nullptr : made[0]->get<js_MusicManager>();
    }
    // Counts every start recorded so far, not just what plays now, so a rise of one means one new
    // start. One-shots are left out. The path is "MusicManager" rather than the scene's name
    // because the manager renames its object.
    int playsOf(const std::string& path) {
        int n = 0;
        for (auto& p : pf::audio::plays())
            if (p.source == path && !p.oneShot) ++n;
        return n;
    }
};

struct SwitchCase {
    const char* name;
    int storedM, storedS;  // -1 = key absent
    // Expected flags after the first frame, the inverse of the stored values: 0 gives true, while
    // 1 or an absent key gives false.
    bool M_Mute, S_Mute;
};

class StoredSwitches : public Music, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(StoredSwitches, DecideTheSwitchesAtLaunch) {
    const auto& c = GetParam();
    auto& s = pf::Settings::get();
    // The keys must be in place before the manager's first frame, which reads them.
    if (c.storedM >= 0) s.setInt("M_Mute", c.storedM);
    if (c.storedS >= 0) s.setInt("S_Mute", c.storedS);
    js_MusicManager* mm = makeManager();
    ASSERT_NE(mm, nullptr);
    mm->sounds = {clip("t", 5.0f)};
    frames(1);
    EXPECT_EQ(mm->M_Mute, c.M_Mute);
    EXPECT_EQ(mm->S_Mute, c.S_Mute);
    EXPECT_EQ(mm->object().get<pf::AudioSource>()->mute, c.M_Mute);
    EXPECT_EQ(pf::audio::paused(), c.S_Mute);
    // Missing keys are created as "on"; present ones are left alone.
    EXPECT_EQ(s.getInt("M_Mute", -1), c.storedM >= 0 ? c.storedM : 1);
    EXPECT_EQ(s.getInt("S_Mute", -1), c.storedS >= 0 ? c.storedS : 1);
}

INSTANTIATE_TEST_SUITE_P(Launch, StoredSwitches,
                         ::testing::Values(SwitchCase{"first_launch", -1, -1, false, false},
                                           SwitchCase{"both_on", 1, 1, false, false},
                                           SwitchCase{"music_off", 0, 1, true, false},
                                           SwitchCase{"sound_off", 1, 0, false, true},
                                           SwitchCase{"both_off", 0, 0, true, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// With the scene's flags true, a stored 1 does not clear them. Together with the cases above: a
// switch is off when either the scene or the store says so.
TEST_F(Music, ComponentDefaultKeepsSwitchesOffWhateverIsStored) {
    pf::Settings::get().setInt("M_Mute", 1);
    pf::Settings::get().setInt("S_Mute", 1);
    js_MusicManager* mm = makeManager("mm", true);
    frames(1);
    EXPECT_TRUE(mm->M_Mute);
    EXPECT_TRUE(mm->S_Mute);
}

TEST_F(Music, FlipsToggleMuteAndPauseAndStoreTheInverse) {
    js_MusicManager* mm = makeManager();
    mm->sounds = {clip("t", 5.0f)};
    frames(1);
    auto& s = pf::Settings::get();
    mm->MusicFlip();
    EXPECT_TRUE(mm->M_Mute);
    EXPECT_TRUE(mm->object().get<pf::AudioSource>()->mute);
    EXPECT_EQ(s.getInt("M_Mute"), 0);
    // Music off only mutes: the track goes on playing.
    EXPECT_TRUE(mm->object().get<pf::AudioSource>()->isPlaying());
    mm->SoundFlip();
    EXPECT_TRUE(pf::audio::paused());
    EXPECT_EQ(s.getInt("S_Mute"), 0);
    // The second pair of flips must undo the first in the flags, the pause and the store alike.
    mm->MusicFlip();
    mm->SoundFlip();
    EXPECT_FALSE(mm->M_Mute);
    EXPECT_FALSE(pf::audio::paused());
    EXPECT_EQ(s.getInt("M_Mute"), 1);
    EXPECT_EQ(s.getInt("S_Mute"), 1);
}

TEST_F(Music, FirstManagerSurvivesAndLaterCopiesRemoveThemselves) {
    js_MusicManager* first = makeManager("first");
    // A 100 s track cannot run out during the test, so a second start could only come from a break
    // or another rotation.
    first->sounds = {clip("t", 100.0f)};
    frames(1);
    EXPECT_EQ(first->object().name(), "MusicManager");
    EXPECT_TRUE(first->object().persistent());
    first->MusicFlip();
    first->paused = true;

    pf::world().destroyNonPersistent();  // a scene change
    js_MusicManager* later = makeManager("later");
    ASSERT_NE(later, nullptr);
    // The later manager is destroyed within the next two frames, which leaves the raw pointer
    // dangling; the ObjRef turns false instead and can still be tested.
    pf::ObjRef laterObj(&later->object());
    later->sounds = {clip("u", 1.0f)};
    frames(2);
    EXPECT_FALSE(laterObj);
    EXPECT_EQ(js_MusicManager::GetInstance(), first);
    EXPECT_TRUE(first->M_Mute);
    EXPECT_TRUE(first->paused);
    EXPECT_EQ(playsOf("MusicManager"), 1) << "no break in the music and no second rotation";
}

// The wait counts scaled time: at scale 0.2 a 0.5 s track takes 0.5 / 0.2 = 2.5 real seconds.
TEST_F(Music, SingleTrackRestartsAfterItsLengthInGameTime) {
    js_MusicManager* mm = makeManager();
    mm->sounds = {clip("t", 0.5f)};
    frames(1);
    EXPECT_EQ(playsOf("MusicManager"), 1);
    frames(31);
    EXPECT_EQ(playsOf("MusicManager"), 2);
    // Slow motion stretches the wait: five times as many frames for the next start.
    pf::time().timeScale = 0.2f;
    // These 31 frames were enough at full speed and are now too few; with the next 125 they make
    // 156, just over 5 × 31.
    frames(31);
    EXPECT_EQ(playsOf("MusicManager"), 2);
    frames(125);
    EXPECT_EQ(playsOf("MusicManager"), 3);
    pf::time().timeScale = 1.0f;
}

TEST_F(Music, NoPlayableTrackEndsTheRotationOnce) {
    js_MusicManager* mm = makeManager();
    // Two kinds of unplayable track: an empty asset and a clip of zero length, which would
    // otherwise be due again at once.
    mm->sounds = {pf::Asset<pf::AudioClip>{}, clip("silent", 0.0f)};
    frames(5);
    EXPECT_EQ(playsOf("MusicManager"), 0);
    int lines = 0;
    for (auto& l : pf::log::captured())
        if (l.text.find("no playable music track") != std::string::npos) ++lines;
    // Exactly one line over five frames shows that the rotation ended instead of trying again each
    // frame.
    EXPECT_EQ(lines, 1);
}

TEST_F(Music, SourceAlreadyPlayingMeansNoRotation) {
    js_MusicManager* mm = makeManager();
    auto* src = mm->object().get<pf::AudioSource>();
    src->clip = clip("intro", 0.5f);
    // Started before the manager's first frame, so the manager finds its source busy.
    src->play();
    mm->sounds = {clip("t", 0.5f)};
    // Runs well past the intro's 0.5 s, so a rotation that merely waited for it to end would show
    // up as a play of "t".
    frames(90);
    for (auto& p : pf::audio::plays()) EXPECT_EQ(p.clip, "intro");
}

}  // namespace
