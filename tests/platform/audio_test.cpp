/*
 * Drives AudioSource and the audio record through simulated frames, with short silent WAV files
 * written into a temporary content root. Each test plays clips, advances the world by frames of
 * known length, then reads isPlaying, the list of plays or the sounding voices. A play is recorded
 * as soon as it is asked for, while its audible flag is settled only when a frame ends, so some
 * checks need a further frame first. The pause flag, the record and the time scale live outside
 * the source, shared by the whole engine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/time/Time.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// A silent 16-bit mono WAV of the given length at 8 kHz; its data chunk may claim another length.
void writeWav(const std::string& path, float seconds, std::uint32_t claimed = 0) {
    // The cast drops a part frame. Half a second gives 4000 frames of two bytes each, so 8000 data
    // bytes.
    const std::uint32_t rate = 8000, frames = static_cast<std::uint32_t>(seconds * rate), bytes = frames * 2;
    std::ofstream f(path, std::ios::binary);
    // Bytes go out in the machine's own order, which is what WAV expects only on a little-endian
    // host.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 36 bytes of headers follow it, then the
    // samples. It stays true to the real length even when the data chunk claims another.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM, one channel, sample rate, bytes per second, bytes
    // per frame, bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    // Zero means no false claim, so the data chunk then states its real size.
    u32(claimed ? claimed : bytes);
    std::string silence(bytes, '\0');
    f.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

class AudioTest : public test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        dir = test::tempDir();
        std::filesystem::create_directories(dir + "/sounds");
        writeWav(dir + "/sounds/half.wav", 0.5f);
        writeWav(dir + "/sounds/tick.wav", 0.1f);
        test::writeFile(dir + "/sounds/broken.wav", "not a sound");
        auto roots = content::roots();
        // The temporary root goes in front and the existing roots stay behind it, so both sets of
        // content remain reachable.
        roots.insert(roots.begin(), dir);
        content::setRoots(roots);
    }
    // A non-void function cannot use ASSERT, so a failed lookup is reported with its error and an
    // empty asset is returned.
    Asset<AudioClip> clip(const std::string& n) {
        auto r = Asset<AudioClip>::byName(n);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r.value() : Asset<AudioClip>{};
    }
    // The world owns the component, so the reference is good only until its object is destroyed.
    // Nothing plays until the test calls play.
    AudioSource& source(const char* name = "speaker") {
        auto& s = world().create(name).add<AudioSource>();
        s.clip = clip("sounds/half.wav");
        return s;
    }
    std::string dir;
};

TEST_F(AudioTest, ClipLengthComesFromTheFileAndBadFilesSayWhy) {
    EXPECT_NEAR(clip("sounds/half.wav")->length, 0.5f, 1e-4f);
    auto missing = Asset<AudioClip>::byName("sounds/nothing.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("\"sounds/nothing.wav\""), std::string::npos) << missing.error();
    struct Case {
        const char* file;
        const char* expected;
    };
    // A data chunk claiming 4 GB in a small file made the reader allocate it before reading.
    writeWav(dir + "/sounds/huge.wav", 0.01f, 0xffffee11u);
    // The explicit length of 12 keeps the zero bytes, at which a plain C string would end. The
    // result is a well-formed RIFF header of a kind other than WAVE.
    test::writeFile(dir + "/sounds/riff.wav", std::string("RIFF\x04\0\0\0AVI ", 12));
    // Byte 36 is where the data chunk starts: 12 bytes of RIFF header, 8 of format chunk header
    // and 16 of format. The claimed size is 0xffffee11 in decimal.
    const Case cases[] = {
        {"broken.wav", "broken.wav: expected a WAV sound"},
        {"riff.wav", "riff.wav: expected a WAV sound"},
        {"huge.wav", "huge.wav: byte 36: chunk \"data\" claims 4294962705 bytes, past the end of the file"},
    };
    for (const Case& c : cases) {
        auto bad = Asset<AudioClip>::byName(std::string("sounds/") + c.file);
        ASSERT_FALSE(bad.ok()) << c.file;
        // The message has to fit on one line.
        EXPECT_EQ(bad.error().find('\n'), std::string::npos) << bad.error();
        EXPECT_NE(bad.error().find(c.expected), std::string::npos) << bad.error();
    }
}

TEST_F(AudioTest, IsPlayingFollowsTheClipLengthInGameTime) {
    // The clip ends once scaled time reaches 0.5 s: five frames at full speed, ten at half speed,
    // where nine give only 0.45 s. The looping row runs 5 s, ten clip lengths, and still plays.
    struct Case {
        float timeScale;
        bool loop;
        int frames;  // of 0.1 s
        bool playing;
    } cases[] = {
        {1.0f, false, 0, true},  {1.0f, false, 4, true}, {1.0f, false, 5, false},
        {0.5f, false, 9, true},  {0.5f, false, 10, false}, {1.0f, true, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " loop " << c.loop << " frames " << c.frames);
        time().timeScale = c.timeScale;
        AudioSource& s = source();
        s.loop = c.loop;
        s.play();
        frames(c.frames, 0.1f);
        EXPECT_EQ(s.isPlaying(), c.playing);
        // Removed at once, so no source from an earlier row is left in the world for the next one.
        world().destroyImmediately(s.object());
    }
}

TEST_F(AudioTest, PlaysAreRecordedWithFrameSourceClipAndKind) {
    AudioSource& s = source();
    // Three frames pass first, so the plays below carry frame number 3 and not a zero that could
    // be a default.
    frames(3);
    s.play();
    s.playOneShot(clip("sounds/tick.wav"));
    s.playOneShot(clip("sounds/tick.wav"), 0.5f);  // one-shots overlap
    frames(1);
    const auto& p = audio::plays();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].frame, 3);
    EXPECT_EQ(p[0].source, "speaker");
    EXPECT_EQ(p[0].clip, "sounds/half.wav");
    EXPECT_FALSE(p[0].oneShot);
    EXPECT_TRUE(p[1].oneShot);
    EXPECT_TRUE(p[2].oneShot);
    EXPECT_FLOAT_EQ(p[2].volume, 0.5f);
    // The engine dump shows the same record as JSON, in the same order.
    const auto sounds = Engine::get().dump()["sounds"];
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[1]["clip"], "sounds/tick.wav");
    EXPECT_EQ(sounds[1]["oneShot"], true);
}

// A long session plays sounds without end; the record keeps the latest ones only.
TEST_F(AudioTest, TheRecordKeepsTheLatestPlays) {
    AudioSource& s = source();
    // More than three times the limit, so old entries have to be dropped over and over.
    const int total = static_cast<int>(audio::kKeptPlays) * 3 + 7;
    for (int i = 0; i < total; ++i) {
        s.playOneShot(clip("sounds/tick.wav"), static_cast<float>(i) / static_cast<float>(total));
        // One frame for each play makes the frame number equal to i. With a limit of 100, total
        // would be 307 and frames 207 to 306 would remain.
        frames(1);
    }
    const auto& p = audio::plays();
    ASSERT_EQ(p.size(), audio::kKeptPlays);
    EXPECT_EQ(p.back().frame, total - 1);
    EXPECT_EQ(p.front().frame, total - static_cast<int>(audio::kKeptPlays));
    EXPECT_EQ(Engine::get().dump()["sounds"].size(), audio::kKeptPlays);
}

TEST_F(AudioTest, OneShotsLeaveIsPlayingAloneAndStopEndsThePlay) {
    AudioSource& s = source();
    s.playOneShot(clip("sounds/half.wav"));
    EXPECT_FALSE(s.isPlaying());
    s.play();
    // Only 0.2 s of the 0.5 s clip has passed, so the later false comes from stop and not from the
    // clip's end.
    frames(2, 0.1f);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    // play() restarts from the beginning
    s.play();
    frames(4, 0.1f);
    s.play();
    // 0.8 s after the first play but 0.4 s after the second: without the restart the clip would be
    // over.
    frames(4, 0.1f);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, MuteSilencesButPlaysOnAndIsRecorded) {
    AudioSource& s = source();
    s.mute = true;
    s.play();
    frames(2, 0.1f);
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(audio::plays().size(), 1u);
    EXPECT_TRUE(audio::plays()[0].muted);
}

TEST_F(AudioTest, TheGlobalPauseStopsTheSoundClock) {
    AudioSource& s = source();
    s.play();
    frames(3, 0.1f);
    audio::setPaused(true);
    EXPECT_TRUE(audio::paused());
    // Two seconds go by in the pause, four times the clip length, yet the source stays at 0.3 s.
    frames(20, 0.1f);
    EXPECT_TRUE(s.isPlaying());
    s.playOneShot(clip("sounds/tick.wav"));
    // The play is recorded at the call, with the pause state of that moment, before a frame has
    // run.
    EXPECT_TRUE(audio::plays().back().paused);
    audio::setPaused(false);
    // The clock resumes from 0.3 s: this frame brings it to 0.4 s and the next to 0.5 s, where the
    // clip ends.
    frames(1, 0.1f);
    EXPECT_TRUE(s.isPlaying());
    frames(1, 0.1f);
    EXPECT_FALSE(s.isPlaying());
}

// Heard or not is decided at the end of the frame that asked for the play, with the mute, volume
// and pause the frame ended with; a one-shot asked for during the pause is dropped, and the pause
// cuts the one-shots that sound, so nothing plays once the pause ends.
TEST_F(AudioTest, MutedOrPausedInTheFrameOfThePlayIsNeverHeard) {
    struct Row {
        const char* what;
        bool oneShot;
        // Runs after the play is asked for and before the frame ends, so it changes the state the
        // decision is made with.
        std::function<void(AudioSource&)> sameFrame;
        bool audible;
    };
    const Row rows[] = {
        {"plain play", false, [](AudioSource&) {}, true},
        {"muted after play", false, [](AudioSource& s) { s.mute = true; }, false},
        {"volume 0 after play", false, [](AudioSource& s) { s.volume = 0.0f; }, false},
        {"paused after play", false, [](AudioSource&) { audio::setPaused(true); }, false},
        {"plain one-shot", true, [](AudioSource&) {}, true},
        {"one-shot, then the pause", true, [](AudioSource&) { audio::setPaused(true); }, false},
    };
    for (const Row& r : rows) {
        // Empties the record and lifts the pause of the row before; the count of one play below
        // depends on it.
        Engine::get().reset();
        AudioSource& s = source();
        frames(1);
        if (r.oneShot) s.playOneShot(clip("sounds/tick.wav"));
        else s.play();
        r.sameFrame(s);
        frames(1);
        ASSERT_EQ(audio::plays().size(), 1u) << r.what;
        EXPECT_EQ(audio::plays()[0].audible, r.audible) << r.what;
        if (r.oneShot) EXPECT_EQ(audio::voices().size(), r.audible ? 1u : 0u) << r.what;
        // The one-shot must not start now that the pause is lifted, and one that was audible must
        // still be sounding.
        audio::setPaused(false);
        frames(1);
        EXPECT_EQ(audio::voices().size(), r.oneShot && r.audible ? 1u : 0u) << r.what << ": a dropped one-shot plays late";
    }
    // A one-shot sounding when the pause comes is cut, and does not go on after it.
    Engine::get().reset();
    AudioSource& s = source();
    s.playOneShot(clip("sounds/half.wav"));
    frames(2);
    ASSERT_EQ(audio::voices().size(), 1u);
    audio::setPaused(true);
    frames(2);
    audio::setPaused(false);
    frames(1);
    EXPECT_TRUE(audio::voices().empty());
}

TEST_F(AudioTest, SceneKeyMakesASourceThatCanPlayOnAwake) {
    load(R"({"objects": [{"name": "music", "audio": {"clip": "sounds/half.wav", "volume": 0.5,
                                                     "loop": true, "playOnAwake": true}},
                         {"name": "quiet", "audio": {"clip": "sounds/half.wav"}}]})");
    auto* music = world().find("music")->get<AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    // Holds straight after the load, with no frame run in between.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(world().find("quiet")->get<AudioSource>()->isPlaying());
    ASSERT_EQ(audio::plays().size(), 1u);
    EXPECT_EQ(audio::plays()[0].source, "music");
    // Deactivating a source stops it.
    world().find("music")->setActive(false);
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioTest, ABadClipInASceneNamesTheField) {
    auto doc = nlohmann::json::parse(R"({"objects": [{"name": "s", "audio": {"clip": "sounds/none.wav"}}]})");
    // The file name is passed beside the parsed document so that the error can say where the bad
    // field is.
    auto r = buildObjects(doc, "level.json");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("level.json"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("clip"), std::string::npos) << r.error();
}

// A program that exits with a level still loaded destroys the world last: its sources must find
// the sound state still there.
TEST_F(AudioTest, ASourceStillInTheWorldAtExitDetachesSafely) {
    // The body runs in a child process, where std::exit destroys static objects while the source
    // is still in the world. A crash there would end the child with something other than code 0.
    EXPECT_EXIT(
        {
            source();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioTest, HeadlessRunsOpenNoDevice) { EXPECT_FALSE(audio::deviceOpen()); }

}  // namespace
}  // namespace pf
