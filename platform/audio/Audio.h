// Sounds: clips (content names such as "sounds/blast.wav"), sources on objects, one-shots, mute,
// volume and the global pause.
//
// Contract:
// - Playback state is kept in game time by the engine, whatever the back end: isPlaying() is
//   true from play() until the clip's length of game time has passed (always, while looping),
//   and the clock of sounds stands still while the global pause is on. So a headless run and a
//   windowed run of the same input agree on every isPlaying().
// - Every play (play() and playOneShot()) is recorded: {frame, source object path, clip,
//   oneShot} for the dump's "sounds" array, muted and paused plays included. The record keeps
//   the latest kKeptPlays, so a long session's memory does not grow with it.
// - Muted means silent and nothing queued plays later: a play reaches the device only at the end
//   of the frame that asked for it, with the mute, volume and pause of that moment (so a source
//   muted or paused in the same frame never sounds). A one-shot asked for while the global pause
//   is on is dropped, and the pause cuts the one-shots that are sounding; sources (the music)
//   are held and go on when it ends. The record says whether each play was heard ("audible");
//   the dump's "audio.voices" lists the one-shots sounding, for headless runs as well.
// - Headless runs use the null back end (no device opened). A windowed run whose audio device
//   cannot open logs one line and goes on with the null back end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace pf {

class AudioClip {
public:
    std::string name;   // content name
    std::string file;   // path on disk
    float length = 0;   // seconds
    int frequency = 0;  // samples per second
    int channels = 0;
    // Samples in the back end's format, loaded on first play by a device back end.
    std::shared_ptr<void> chunk;
};

// An audio source on an object (scene key "audio": {"clip", "volume", "loop", "playOnAwake",
// "mute"}).
class AudioSource : public Component {
public:
    Asset<AudioClip> clip;
    float volume = 1.0f;  // 0 to 1
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    // Starts clip from its beginning (restarts it when playing). No clip: nothing happens.
    void play();
    void stop();
    // Plays a clip over whatever this source plays; it does not change isPlaying().
    void playOneShot(const Asset<AudioClip>& clip, float volumeScale = 1.0f);
    bool isPlaying() const;
    // Seconds of the clip played so far (0 when not playing).
    float playbackTime() const;

    static void reflect(TypeBuilder<AudioSource>& t);
    void onAttach() override;
    void onActivation(bool active) override;
    void onDetach() override;

private:
    friend class AudioSystem;
    double startedAt_ = -1.0;  // sound clock when play() started; -1 = stopped
    float length_ = 0;
    bool looping_ = false;
    bool awoken_ = false;
    int channel_ = -1;        // device back end's channel of the main voice
    std::uint64_t token_ = 0;  // which play owns that channel
    std::uint64_t pendingPlay_ = 0;  // the play() whose voice starts at the end of this frame
};

// One recorded play.
struct SoundPlay {
    std::int64_t frame = 0;
    std::string source;  // object path
    std::string clip;
    bool oneShot = false;
    float volume = 1.0f;
    bool muted = false;
    bool paused = false;  // the global pause was on
    // Heard when it started: not muted, some volume, no global pause at the end of its frame.
    bool audible = false;
    std::uint64_t id = 0;  // which play this is, counting from 1
};

// A one-shot that sounds (engine bookkeeping, the same with or without a device).
struct OneShotVoice {
    std::string source;
    std::string clip;
    double endsAt = 0.0;  // sound clock
};

namespace audio {
// The global pause of all playback (sources and one-shots, music included).
void setPaused(bool paused);
bool paused();
// The latest plays of the run, oldest first, at most kKeptPlays of them.
inline constexpr std::size_t kKeptPlays = 512;
const std::vector<SoundPlay>& plays();
// True when sound reaches a device; false for the null back end.
bool deviceOpen();
// Game seconds of sound so far: game time minus the time spent in the global pause.
double clock();
// The one-shots sounding now.
std::vector<OneShotVoice> voices();
}  // namespace audio

}  // namespace pf
