// The device back end behind the audio facility (SDL_mixer). Only the facility calls it; when no
// device is open every call does nothing and the engine's own bookkeeping carries on.
#pragma once
#include <cstdint>
#include <string>

namespace pf {
class AudioClip;
}

namespace pf::audio::device {

// Opens the default device; on failure returns false and says why.
bool open(std::string& why);
void close();
bool isOpen();
// Starts a voice at its volume from its first sample (paused while the global pause is on);
// returns its channel (-1 when none) and the token that owns it. The pause halts one-shot voices.
int play(AudioClip& clip, float volume, bool loop, bool oneShot, std::uint64_t& token);
// Stops or changes a voice only while token still owns the channel.
void stop(int channel, std::uint64_t token);
void setVolume(int channel, std::uint64_t token, float volume);
// Pausing halts the one-shot voices and holds the others; resuming lets those go on.
void pauseAll(bool paused);
// Frees the samples of a clip (before the device closes).
void release(AudioClip& clip);

}  // namespace pf::audio::device
