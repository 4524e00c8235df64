// WAV sounds: any bytes give a clip with a finite, non-negative length or one error line; what
// the clip loader accepts, the mixer's loader reads without fault.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Codec.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/core/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
bool openMixer() {
    pf::fuzz::startEngine();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool mixer = openMixer();
    static const std::string dir = pf::fuzz::scratch() + "/wav";
    const std::string name = "fuzz.wav";
    pf::fuzz::writeBytes(dir + "/" + name, data, size);
    pf::content::setRoots({dir});
    // Clips are cached by name for a run; each input is a run of its own.
    pf::Engine::get().reset();
    auto clip = pf::Asset<pf::AudioClip>::byName(name);
    if (!clip) {
        pf::fuzz::checkErrorLine(clip.error());
        return 0;
    }
    if (!std::isfinite(clip.value()->length) || clip.value()->length < 0) __builtin_trap();
    if (mixer) {
        if (Mix_Chunk* c = Mix_LoadWAV((dir + "/" + name).c_str())) Mix_FreeChunk(c);
    }
    return 0;
}
