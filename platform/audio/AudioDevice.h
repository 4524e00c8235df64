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
// Starts a voice; returns its channel (-1 when none) and the token that owns it.
int play(AudioClip& clip, float volume, bool loop, std::uint64_t& token);
// Stops or changes a voice only while token still owns the channel.
void stop(int channel, std::uint64_t token);
void setVolume(int channel, std::uint64_t token, float volume);
void pauseAll(bool paused);
// Frees the samples of a clip (before the device closes).
void release(AudioClip& clip);

}  // namespace pf::audio::device
