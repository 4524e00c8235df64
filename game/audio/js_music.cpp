// One random track on a persistent source.
#include "game/audio/js_music.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/random/Random.h"

void js_music::onCreate() {
    if (js_music* other = instance.get(); other && other != this) {
        pf::world().destroy(object());
        return;
    }
    instance = this;
    object().markPersistent();
}

void js_music::onStart() {
    // A copy that gave up in onCreate may still get here before its object is gone, so only the
    // surviving one plays.
    if (instance.get() == this) PlayRandom();
}

void js_music::PlayRandom() {
    pf::AudioSource* src = object().get<pf::AudioSource>();
    // A track already sounding is left to finish, and an empty list returns before it could be
    // indexed.
    if (!src || src->isPlaying() || sounds.empty()) return;
    const auto& track = sounds[static_cast<std::size_t>(pf::random::range(0, static_cast<int>(sounds.size())))];
    // An empty slot means silence for this call; there is no second draw.
    if (!track) return;
    src->clip = track;
    src->play();
}

void js_music::reflect(pf::TypeBuilder<js_music>& t) {
    t.field("sounds", &js_music::sounds).staticField("instance", &instance).message("PlayRandom", &js_music::PlayRandom);
}

PF_REGISTER(js_music);
