/*
 * Keeps the engine's own account of what is playing and passes it on to the sound device. play()
 * and playOneShot() only record a request and queue it; AudioSystem::endFrame starts the queued
 * voices with the mute, volume and pause that hold by then. Sources, queue, one-shots, clip cache
 * and play record share one AudioState. Its clock moves in sampleInput and stands still during the
 * pause, and isPlaying() is worked out from that clock, so the answers do not depend on a device
 * being open.
 */
#include "platform/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A play asked for in this frame; its voice starts at the end of the frame.
struct PendingPlay {
    AudioSource* source = nullptr;
    std::shared_ptr<AudioClip> clip;
    float volumeScale = 1.0f;
    bool oneShot = false;
    std::uint64_t id = 0;
};

struct AudioState {
    bool paused = false;
    double clock = 0.0;  // game seconds of sound, standing still during the pause
    std::vector<SoundPlay> plays;
    std::uint64_t lastId = 0;
    std::vector<PendingPlay> pending;
    std::vector<OneShotVoice> voices;
    std::set<AudioSource*> sources;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
};

// Never destroyed: objects still in the world at exit detach from it after function statics die.
AudioState& state() {
    static auto* s = new AudioState;
    return *s;
}

// SDL's reader allocates what a chunk claims before it reads it, so a damaged header could ask
// for gigabytes: every chunk must lie inside the file.
Status checkWavChunks(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    char head[12] = {};
    if (!in || ec || !in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return Error{file + ": expected a WAV sound (a RIFF WAVE header)"};
    // Starts behind the 12-byte RIFF header and steps from chunk to chunk. The loop condition
    // keeps at + 8 within the file, so the subtraction size - at - 8 below cannot wrap around.
    for (std::uintmax_t at = 12; at + 8 <= size;) {
        unsigned char chunk[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) break;
        // The length is put together byte by byte, lowest first, as WAV stores it, whatever the
        // byte order of the machine.
        const std::uint32_t length = static_cast<std::uint32_t>(chunk[4]) | static_cast<std::uint32_t>(chunk[5]) << 8 |
                                     static_cast<std::uint32_t>(chunk[6]) << 16 | static_cast<std::uint32_t>(chunk[7]) << 24;
        if (length > size - at - 8)
            return Error{file + ": byte " + std::to_string(at) + ": chunk " +
                         quote(std::string_view(reinterpret_cast<const char*>(chunk), 4)) + " claims " +
                         std::to_string(length) + " bytes, past the end of the file (" + std::to_string(size) +
                         " bytes)"};
        // Chunks are padded to an even size: a length of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<std::uintmax_t>(length) + (length & 1u);
    }
    return {};
}

// Reads the WAV header for the clip's length; the samples are loaded by a device back end.
Result<std::shared_ptr<AudioClip>> loadClip(const std::string& name) {
    auto& cache = state().clips;
    // Sources that name the same clip share one AudioClip, and with it the samples the device
    // loads. Failures are not cached, so a missing file is looked for again on the next request.
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const std::string file = content::resolve(name);
    if (file.empty()) return Error{"no sound clip " + quote(name) + " in the content folders"};
    if (Status s = checkWavChunks(file); !s) return Error{s.error()};
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &buf, &len))
        return Error{file + ": expected a WAV sound (" + SDL_GetError() + ")"};
    SDL_FreeWAV(buf);
    // 16-bit stereo has 2 * 16 / 8 = 4 bytes per frame, so 176400 bytes at 44100 Hz are 44100
    // frames, a length of 1 second.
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

// Initialised for its side effects: it hooks the loader and the "audio" scene key up while the
// program's static objects are being set up.
const bool kAudioKeys = [] {
    AssetLoader<AudioClip>::kind = "sound clip";
    AssetLoader<AudioClip>::load = loadClip;
    Registry::get().addObjectKey("audio", "AudioSource");
    return true;
}();

float audible(const AudioSource& s, float scale = 1.0f) { return s.mute ? 0.0f : std::clamp(s.volume * scale, 0.0f, 1.0f); }

// Records the play and queues its voice for the end of the frame; returns the play's id.
std::uint64_t request(AudioSource& src, const Asset<AudioClip>& clip, bool oneShot, float volumeScale) {
    auto& s = state();
    auto& plays = s.plays;
    // The record is full, so the oldest play makes room for this one.
    if (plays.size() >= audio::kKeptPlays) plays.erase(plays.begin());
    const std::uint64_t id = ++s.lastId;
    const float volume = src.volume * volumeScale;
    // Recorded as not audible for now; endFrame corrects that through the id once the frame's
    // final mute, volume and pause are known.
    plays.push_back(SoundPlay{time().frame, src.object().path(), clip->name, oneShot, volume, src.mute, s.paused,
                              false, id});
    s.pending.push_back(PendingPlay{&src, clip.ptr, volumeScale, oneShot, id});
    return id;
}

void markAudible(std::uint64_t id, bool heard) {
    auto& plays = state().plays;
    // Searched from the newest, because the plays of this frame stand at the end. An id that has
    // already dropped out of the record is simply not found.
    for (auto it = plays.rbegin(); it != plays.rend(); ++it)
        if (it->id == id) {
            it->audible = heard;
            return;
        }
}

void forget(const AudioSource* src, bool oneShotsToo) {
    auto& p = state().pending;
    // Stopping a source takes back its queued play() but leaves its one-shots; detaching it takes
    // back both, since the queue holds a bare pointer to the source.
    std::erase_if(p, [&](const PendingPlay& q) { return q.source == src && (oneShotsToo || !q.oneShot); });
}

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
        // The clips go before the device closes, because the mixer's deleter frees samples only
        // while the device is open.
        for (auto& [n, c] : state().clips) audio::device::release(*c);
        audio::device::close();
    }
    void reset() override {
        auto& s = state();
        s.paused = false;
        s.lastId = 0;
        s.pending.clear();
        s.voices.clear();
        audio::device::pauseAll(false);
        s.clock = 0.0;
        s.plays.clear();
        // Dropping the cache means later loads read the files again; clips still held by a source
        // live on without their samples, which the device reloads on the next play.
        for (auto& [n, c] : s.clips) audio::device::release(*c);
        s.clips.clear();
    }
    // The sound clock moves with game time at the start of each frame.
    void sampleInput() override {
        auto& s = state();
        // Advanced before finished one-shots are removed, so a voice that ends exactly at the new
        // time is gone in this frame.
        if (!s.paused) s.clock += time().delta;
        std::erase_if(s.voices, [&](const OneShotVoice& v) { return v.endsAt <= s.clock; });
    }
    // The frame's plays start now, with the mute, volume and pause the frame ended with; mute and
    // volume are plain fields, so the device voices are brought up to date here as well.
    void endFrame() override {
        auto& s = state();
        std::vector<PendingPlay> pending;
        // The queue is taken over whole and left empty, so each request is handled once.
        pending.swap(s.pending);
        for (PendingPlay& p : pending) {
            // The pointer is still good here because onDetach removes a source's requests from the
            // queue.
            AudioSource& src = *p.source;
            const float volume = audible(src, p.volumeScale);
            markAudible(p.id, !s.paused && volume > 0.0f);
            if (p.oneShot) {
                if (s.paused) continue;  // dropped: nothing queued plays later
                // Noted whether or not a device is open, and for muted one-shots too, so the list
                // of voices is the same in a headless run.
                s.voices.push_back(OneShotVoice{src.object().path(), p.clip->name, s.clock + p.clip->length});
                std::uint64_t token = 0;
                audio::device::play(*p.clip, volume, false, true, token);
            } else if (src.pendingPlay_ == p.id) {
                src.pendingPlay_ = 0;
                src.channel_ = audio::device::play(*p.clip, volume, src.looping_, false, src.token_);
            }
        }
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
                           {"paused", p.paused},
                           {"audible", p.audible}});
        out["sounds"] = arr;
        nlohmann::json voices = nlohmann::json::array();
        for (auto& v : audio::voices()) voices.push_back({{"source", v.source}, {"clip", v.clip}});
        out["audio"] = {{"paused", state().paused}, {"device", audio::device::isOpen()}, {"voices", voices}};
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
    // Stops the main voice first, then drops the queued one-shots that stop() leaves alone, and
    // last leaves the set endFrame walks through.
    stop();
    forget(this, true);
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
    // Ends the running voice and takes back a play() queued earlier in the frame, so of several
    // calls in one frame only the last is heard, though each is recorded.
    stop();
    // The start counts from now and not from the end of the frame, so isPlaying() is true right
    // after the call for a clip that has a length.
    startedAt_ = state().clock;
    length_ = clip->length;
    // Length and looping are copied, so changing clip or loop later affects the next play(), not
    // this one.
    looping_ = loop;
    pendingPlay_ = request(*this, clip, false, 1.0f);
}

void AudioSource::stop() {
    if (channel_ >= 0) audio::device::stop(channel_, token_);
    channel_ = -1;
    startedAt_ = -1.0;
    if (pendingPlay_ != 0) forget(this, false);
    pendingPlay_ = 0;
}

void AudioSource::playOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c) return;
    request(*this, c, true, volumeScale);
}

bool AudioSource::isPlaying() const {
    if (startedAt_ < 0.0) return false;
    return looping_ || state().clock - startedAt_ < static_cast<double>(length_);
}

float AudioSource::playbackTime() const {
    if (!isPlaying()) return 0.0f;
    const double t = state().clock - startedAt_;
    // A looping clip wraps: 6 seconds after the start of a 2.5 second clip the position is 1
    // second.
    if (looping_ && length_ > 0.0f) return static_cast<float>(std::fmod(t, static_cast<double>(length_)));
    return static_cast<float>(t);
}

namespace audio {
void setPaused(bool p) {
    state().paused = p;
    // The pause cuts the one-shots (the device halts theirs) and holds the sources.
    if (p) state().voices.clear();
    device::pauseAll(p);
}
bool paused() { return state().paused; }
const std::vector<SoundPlay>& plays() { return state().plays; }
bool deviceOpen() { return device::isOpen(); }
double clock() { return state().clock; }
std::vector<OneShotVoice> voices() {
    std::vector<OneShotVoice> out;
    for (auto& v : state().voices)
        if (v.endsAt > state().clock) out.push_back(v);
    return out;
}
}  // namespace audio

}  // namespace pf
