/*
 * Plays the facility's sounds through SDL_mixer on a fixed set of channels. play() loads a clip's
 * samples on first use, takes the first free channel and returns it with a fresh token; stop() and
 * setVolume() act only while that token still owns the channel. gOwners and gOneShot hold the
 * owner and kind of each channel, and open() gives them their size.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioDevice.h"
#include "platform/log/Log.h"

namespace pf::audio::device {

namespace {
constexpr int kChannels = 32;
bool gOpen = false;
// Counts from 1, because 0 in gOwners means that nobody owns the channel.
std::uint64_t gNextToken = 1;
std::vector<std::uint64_t> gOwners;
std::vector<bool> gOneShot;

// SDL_mixer's full volume is 128, so 0.3 gives 38.4 + 0.5, cut down to 38; the added half rounds
// to the nearest step.
int mixVolume(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

bool open(std::string& why) {
    if (gOpen) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = Mix_GetError();
        // Undoes the SDL_InitSubSystem above, so a failed open leaves nothing behind and can be
        // tried again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    gOwners.assign(kChannels, 0);
    gOneShot.assign(kChannels, false);
    gOpen = true;
    return true;
}

void close() {
    if (!gOpen) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gOpen = false;
}

bool isOpen() { return gOpen; }

int play(AudioClip& clip, float volume, bool loop, bool oneShot, std::uint64_t& token) {
    token = 0;
    if (!gOpen) return -1;
    if (!clip.chunk) {
        Mix_Chunk* c = Mix_LoadWAV(clip.file.c_str());
        if (!c) {
            log::error(clip.file + ": cannot be played (" + Mix_GetError() + ")");
            return -1;
        }
        clip.chunk = std::shared_ptr<void>(c, [](void* p) {
            // Clips can outlive the device through their shared pointers; once it is closed the
            // chunk is no longer handed to the mixer.
            if (gOpen) Mix_FreeChunk(static_cast<Mix_Chunk*>(p));
        });
    }
    // The channel's volume is set before it starts, so no sample goes out at an older volume
    // (a muted track would otherwise start loud); a paused start is silent until it is held.
    int ch = 0;
    while (ch < kChannels && Mix_Playing(ch)) ++ch;
    if (ch == kChannels) return -1;  // every channel busy: this sound is dropped
    const bool held = audio::paused();
    Mix_Volume(ch, held ? 0 : mixVolume(volume));
    if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(clip.chunk.get()), loop ? -1 : 0) != ch) return -1;
    if (held) {
        Mix_Pause(ch);
        // The channel no longer advances, so its real volume can be set for when it resumes.
        Mix_Volume(ch, mixVolume(volume));
    }
    token = gNextToken++;
    gOwners[static_cast<std::size_t>(ch)] = token;
    gOneShot[static_cast<std::size_t>(ch)] = oneShot;
    return ch;
}

void stop(int channel, std::uint64_t token) {
    // gOpen is tested first because gOwners is empty until the device opens. A token that does not
    // match means the channel has passed to another sound, which must go on.
    if (!gOpen || channel < 0 || channel >= kChannels || gOwners[static_cast<std::size_t>(channel)] != token) return;
    Mix_HaltChannel(channel);
    gOwners[static_cast<std::size_t>(channel)] = 0;
}

void setVolume(int channel, std::uint64_t token, float volume) {
    if (!gOpen || channel < 0 || channel >= kChannels || gOwners[static_cast<std::size_t>(channel)] != token) return;
    Mix_Volume(channel, mixVolume(volume));
}

void pauseAll(bool paused) {
    if (!gOpen) return;
    if (paused) {
        // One-shots are halted before the rest is paused; merely paused, they would sound again on
        // resuming.
        for (int ch = 0; ch < kChannels; ++ch)
            if (gOneShot[static_cast<std::size_t>(ch)] && gOwners[static_cast<std::size_t>(ch)] != 0) {
                Mix_HaltChannel(ch);
                gOwners[static_cast<std::size_t>(ch)] = 0;
            }
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

void release(AudioClip& clip) { clip.chunk.reset(); }

}  // namespace pf::audio::device
