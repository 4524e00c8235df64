#include "platform/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf {

namespace {

struct AudioState {
    bool paused = false;
    double clock = 0.0;  // game seconds of sound, standing still during the pause
    std::vector<SoundPlay> plays;
    std::set<AudioSource*> sources;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
};

AudioState& state() {
    static AudioState s;
    return s;
}

// Reads the WAV header for the clip's length; the samples are loaded by a device back end.
Result<std::shared_ptr<AudioClip>> loadClip(const std::string& name) {
    auto& cache = state().clips;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const std::string file = content::resolve(name);
    if (file.empty()) return Error{"no sound clip " + quote(name) + " in the content folders"};
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &buf, &len))
        return Error{file + ": expected a WAV sound (" + SDL_GetError() + ")"};
    SDL_FreeWAV(buf);
    const int bytesPerFrame = spec.channels * static_cast<int>(SDL_AUDIO_BITSIZE(spec.format)) / 8;
    if (bytesPerFrame <= 0 || spec.freq <= 0) return Error{file + ": expected a WAV sound with samples"};
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->file = file;
    clip->frequency = spec.freq;
    clip->channels = spec.channels;
    clip->length = static_cast<float>(static_cast<double>(len / static_cast<Uint32>(bytesPerFrame)) / spec.freq);
    cache[name] = clip;
    return clip;
}

const bool kAudioKeys = [] {
    AssetLoader<AudioClip>::kind = "sound clip";
    AssetLoader<AudioClip>::load = loadClip;
    Registry::get().addObjectKey("audio", "AudioSource");
    return true;
}();

void record(const AudioSource& src, const AudioClip& clip, bool oneShot, float volume) {
    auto& plays = state().plays;
    if (plays.size() >= audio::kKeptPlays) plays.erase(plays.begin());
    plays.push_back(SoundPlay{time().frame, src.object().path(), clip.name, oneShot, volume, src.mute,
                                      state().paused});
}

float audible(const AudioSource& s, float scale = 1.0f) { return s.mute ? 0.0f : std::clamp(s.volume * scale, 0.0f, 1.0f); }

}  // namespace

class AudioSystem : public System {
public:
    const char* name() const override { return "audio"; }
    void init(const EngineConfig& config) override {
        if (config.headless) return;
        std::string why;
        if (!audio::device::open(why)) log::info("audio: no sound device (" + why + "); the game plays silently");
    }
    void shutdown() override {
        for (auto& [n, c] : state().clips) audio::device::release(*c);
        audio::device::close();
    }
    void reset() override {
        auto& s = state();
        s.paused = false;
        audio::device::pauseAll(false);
        s.clock = 0.0;
        s.plays.clear();
        for (auto& [n, c] : s.clips) audio::device::release(*c);
        s.clips.clear();
    }
    // The sound clock moves with game time at the start of each frame.
    void sampleInput() override {
        auto& s = state();
        if (!s.paused) s.clock += time().delta;
        // Mute and volume are plain fields: bring the device voices up to date once a frame.
        if (audio::device::isOpen())
            for (AudioSource* src : s.sources)
                if (src->channel_ >= 0) audio::device::setVolume(src->channel_, src->token_, audible(*src));
    }
    void dump(nlohmann::json& out) override {
        nlohmann::json arr = nlohmann::json::array();
        for (auto& p : state().plays)
            arr.push_back({{"frame", p.frame},
                           {"source", p.source},
                           {"clip", p.clip},
                           {"oneShot", p.oneShot},
                           {"volume", p.volume},
                           {"muted", p.muted},
                           {"paused", p.paused}});
        out["sounds"] = arr;
        out["audio"] = {{"paused", state().paused}, {"device", audio::device::isOpen()}};
    }
    void dumpObject(const Object& o, nlohmann::json& out) override {
        if (auto* src = o.get<AudioSource>())
            out["audio"] = {{"playing", src->isPlaying()}, {"clip", src->clip ? src->clip.name : ""}};
    }
};

PF_SYSTEM(AudioSystem, 80);

PF_REGISTER(AudioSource);

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute);
}

void AudioSource::onAttach() { state().sources.insert(this); }

void AudioSource::onDetach() {
    stop();
    state().sources.erase(this);
}

void AudioSource::onActivation(bool active) {
    if (active) {
        if (playOnAwake) play();
    } else {
        stop();
    }
}

void AudioSource::play() {
    if (!clip) return;
    stop();
    startedAt_ = state().clock;
    length_ = clip->length;
    looping_ = loop;
    record(*this, *clip.get(), false, volume);
    channel_ = audio::device::play(*clip.get(), audible(*this), loop, token_);
}

void AudioSource::stop() {
    if (channel_ >= 0) audio::device::stop(channel_, token_);
    channel_ = -1;
    startedAt_ = -1.0;
}

void AudioSource::playOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c) return;
    record(*this, *c.get(), true, volume * volumeScale);
    std::uint64_t token = 0;
    audio::device::play(*c.get(), audible(*this, volumeScale), false, token);
}

bool AudioSource::isPlaying() const {
    if (startedAt_ < 0.0) return false;
    return looping_ || state().clock - startedAt_ < static_cast<double>(length_);
}

float AudioSource::playbackTime() const {
    if (!isPlaying()) return 0.0f;
    const double t = state().clock - startedAt_;
    if (looping_ && length_ > 0.0f) return static_cast<float>(std::fmod(t, static_cast<double>(length_)));
    return static_cast<float>(t);
}

namespace audio {
void setPaused(bool p) {
    state().paused = p;
    device::pauseAll(p);
}
bool paused() { return state().paused; }
const std::vector<SoundPlay>& plays() { return state().plays; }
bool deviceOpen() { return device::isOpen(); }
double clock() { return state().clock; }
}  // namespace audio

}  // namespace pf
