// Music rotation, audio switches and the pause flag.
#include "game/audio/js_MusicManager.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"

pf::AudioSource* js_MusicManager::source() const { return object().get<pf::AudioSource>(); }

void js_MusicManager::Load() {
    auto& settings = pf::Settings::get();
    // A missing key is written as 1, so the reads below find a value on a first run, while a
    // choice already stored is left alone.
    if (!settings.has("M_Mute")) settings.setInt("M_Mute", 1);
    if (!settings.has("S_Mute")) settings.setInt("S_Mute", 1);
    if (settings.getInt("M_Mute") == 0) M_Mute = true;
    if (settings.getInt("S_Mute") == 0) S_Mute = true;
}

void js_MusicManager::onCreate() {
    Load();
    // The check comes before the rename and the persistent mark, so a losing copy never takes over
    // the survivor's name, lifetime or static reference. Comparing with this lets the survivor
    // pass its own check.
    if (js_MusicManager* other = instance.get(); other && other != this) {
        pf::world().destroy(object());
        return;
    }
    instance = this;
    object().setName("MusicManager");
    object().markPersistent();
}

void js_MusicManager::onStart() {
    // A copy that lost to the surviving manager is on its way out: no rotation, no switches.
    if (instance.get() != this) return;
    PR();
    MusicEnableOnStart();
    SoundEnableOnStart();
}

// Plays a random track, waits for its length and draws again until the source is gone. The
// isPlaying test at the top makes a PlayRandom call during a track end at once, so it does not
// start a second rotation beside the first.
pf::Routine js_MusicManager::PR() {
    pf::AudioSource* src = source();
    if (!src || src->isPlaying()) co_return;
    // Without one playable track (a clip of some length) the rotation would spin in place; it
    // ends instead.
    auto playable = [](const pf::Asset<pf::AudioClip>& c) { return c && c->length > 0.0f; };
    bool any = false;
    for (auto& s : sounds) any = any || playable(s);
    if (!any) {
        pf::log::info("MusicManager: no playable music track");
        co_return;
    }
    for (;;) {
        // Looked up afresh on each round, because the component may have gone during the wait; a
        // missing source ends the rotation.
        src = source();
        if (!src) co_return;
        const auto& track = sounds[static_cast<std::size_t>(pf::random::range(0, static_cast<int>(sounds.size())))];
        // Draws again at once, without a wait. This can only finish because the check above found
        // at least one playable track: with three slots and one clip, it repeats until that clip's
        // index comes up.
        if (!playable(track)) continue;
        src->clip = track;
        src->play();
        co_await pf::waitSeconds(track->length);
    }
}

void js_MusicManager::PlayRandom() { PR(); }

void js_MusicManager::MusicEnableOnStart() {
    if (pf::AudioSource* src = source()) src->mute = M_Mute;
}

void js_MusicManager::SoundEnableOnStart() { pf::audio::setPaused(S_Mute); }

// Both assignments belong together: js_Click reads paused to refuse presses on the board, while
// held stops the clock.
void js_MusicManager::SetPaused(bool p) {
    paused = p;
    pf::time().held = p;
}

void js_MusicManager::MusicFlip() {
    M_Mute = !M_Mute;
    if (pf::AudioSource* src = source()) src->mute = M_Mute;
    // Stored the other way round from the flag: a muted state (true) is written as 0, which Load
    // turns back into true.
    pf::Settings::get().setInt("M_Mute", M_Mute ? 0 : 1);
}

void js_MusicManager::SoundFlip() {
    S_Mute = !S_Mute;
    // Acts on the audio system as a whole, whereas MusicFlip mutes just the source on this object.
    pf::audio::setPaused(S_Mute);
    pf::Settings::get().setInt("S_Mute", S_Mute ? 0 : 1);
}

void js_MusicManager::reflect(pf::TypeBuilder<js_MusicManager>& t) {
    t.field("sounds", &js_MusicManager::sounds)
        .field("M_Mute", &js_MusicManager::M_Mute)
        .field("S_Mute", &js_MusicManager::S_Mute)
        .field("paused", &js_MusicManager::paused)
        .staticField("instance", &instance)
        .message("MusicFlip", &js_MusicManager::MusicFlip)
        .message("SoundFlip", &js_MusicManager::SoundFlip)
        .message("PlayRandom", &js_MusicManager::PlayRandom)
        .message("MusicEnableOnStart", &js_MusicManager::MusicEnableOnStart)
        .message("SoundEnableOnStart", &js_MusicManager::SoundEnableOnStart);
}

PF_REGISTER(js_MusicManager);

namespace {
// The constant exists for its initialiser, which declares both keys along with this file's other
// globals. Because of the &&, S_Mute is declared only if the first call returns true.
const bool kKeys = pf::Settings::declare("M_Mute", pf::Settings::Kind::Int) &&
                   pf::Settings::declare("S_Mute", pf::Settings::Kind::Int);
}
