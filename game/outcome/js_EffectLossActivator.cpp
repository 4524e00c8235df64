#include "game/outcome/js_EffectLossActivator.h"

#include "game/audio/js_MusicManager.h"
#include "game/localisation/TextResolver.h"
#include "game/outcome/Announce.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_EffectLossActivator);

void js_EffectLossActivator::reflect(pf::TypeBuilder<js_EffectLossActivator>& t) {
    t.field("lossSound", &js_EffectLossActivator::lossSound)
        .field("announcement", &js_EffectLossActivator::announcement)
        .field("locker", &js_EffectLossActivator::locker)
        .field("guiMusicScript", &js_EffectLossActivator::guiMusicScript)
        .field("musicManagerScript", &js_EffectLossActivator::musicManagerScript)
        .field("_textFailRestarting", &js_EffectLossActivator::_textFailRestarting);
    t.message("ActivateLoss", &js_EffectLossActivator::ActivateLoss);
}

void js_EffectLossActivator::onStart() {
    if (pf::Object* mm = pf::world().find("MusicManager"))
        musicManagerScript = pf::Ref<js_MusicManager>(mm->get<js_MusicManager>());
    // A scene that names no HUD gets the one of the loaded level.
    if (!guiMusicScript) guiMusicScript = js_LevelRestart::instance;
    _textFailRestarting = TextResolver::Translate(_textFailRestarting);
}

void js_EffectLossActivator::ActivateLoss() { AL(); }

pf::Routine js_EffectLossActivator::AL() {
    if (!locker) co_return;
    locker = false;
    co_await outcome::announce(*this, "LossMoveToPoint", guiMusicScript.get(), musicManagerScript.get(), lossSound,
                               announcement, _textFailRestarting);
    co_await pf::waitSeconds(0.75f);
    pf::SceneManager::get().loadScene(pf::SceneManager::get().activeIndex());
}
