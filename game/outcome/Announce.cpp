/*
 * Plays the common opening of a level's end as one routine: a burst of immediate steps, a
 * half-second wait, then the punch on the announcement. The HUD, music manager, audio source and
 * announcement may each be absent, and their steps are then skipped.
 */
#include "game/outcome/Announce.h"

#include "game/audio/js_MusicManager.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tween.h"

namespace outcome {

pf::Routine announce(pf::Behaviour& owner, const char* effectMessage, js_LevelRestart* hud, js_MusicManager* music,
                     const pf::Asset<pf::AudioClip>& sound, pf::ObjRef announcement, const std::string& words) {
    // Everything up to the first wait runs at once, so the references taken here stay valid.
    pf::world().broadcast(owner.object(), effectMessage);
    if (hud) hud->setEnabled(false);
    if (music && music->paused && hud) hud->DPM();
    if (auto* source = owner.object().get<pf::AudioSource>()) source->playOneShot(sound, 1.0f);
    if (pf::Object* text = announcement.get()) {
        if (auto* mesh = text->get<pf::TextMesh>()) mesh->setText(words);
        pf::tween::moveFrom(*text, {0.0f, 10.0f, -10.0f}, 0.5f);
    }
    const glm::vec3 punchVector{0.15f, 0.0f, 0.15f};
    // Matches the 0.5 seconds of the flight above, so the punch starts once the text has arrived.
    co_await pf::waitSeconds(0.5f);
    if (pf::Object* text = announcement.get()) pf::tween::punchScale(*text, punchVector, 1.0f);
}

}  // namespace outcome
