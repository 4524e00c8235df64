#include "game/outcome/js_EffectLossActivator.h"

#include "game/audio/js_MusicManager.h"
#include "game/display/ScreenOrientationMy.h"
#include "game/localisation/TextResolver.h"
#include "game/outcome/Announce.h"
#include "game/outcome/js_uiBomb.h"
#include "game/ui/js_colorPalette.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_EffectLossActivator);

void js_EffectLossActivator::reflect(pf::TypeBuilder<js_EffectLossActivator>& t) {
    t.field("lossSound", &js_EffectLossActivator::lossSound)
        .field("announcement", &js_EffectLossActivator::announcement)
        .field("locker", &js_EffectLossActivator::locker)
        .field("guiMusicScript", &js_EffectLossActivator::guiMusicScript)
        .field("musicManagerScript", &js_EffectLossActivator::musicManagerScript)
        .field("_textFailRestarting", &js_EffectLossActivator::_textFailRestarting)
        .field("_textWhiteLost", &js_EffectLossActivator::_textWhiteLost)
        .field("_textNoBombs", &js_EffectLossActivator::_textNoBombs)
        .field("reasonStyle", &js_EffectLossActivator::reasonStyle)
        .field("reason", &js_EffectLossActivator::reason);
    t.message("ActivateLoss", &js_EffectLossActivator::ActivateLoss);
}

void js_EffectLossActivator::onStart() {
    if (pf::Object* mm = pf::world().find("MusicManager"))
        musicManagerScript = pf::Ref<js_MusicManager>(mm->get<js_MusicManager>());
    // A scene that names no HUD gets the one of the loaded level.
    if (!guiMusicScript) guiMusicScript = js_LevelRestart::instance;
    _textFailRestarting = TextResolver::Translate(_textFailRestarting);
    _textWhiteLost = TextResolver::Translate(_textWhiteLost);
    _textNoBombs = TextResolver::Translate(_textNoBombs);
}

pf::Rect js_EffectLossActivator::ReasonRect(bool landscape, int W, int H) {
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    // Clear of the level strip at the right in landscape and of the screen's edges in portrait.
    if (landscape) return {0.2f * w, 0.5f * h, 0.6f * w, 0.08f * h};
    return {0.05f * w, 0.5f * h, 0.9f * w, 0.06f * h};
}

void js_EffectLossActivator::onGui(pf::Gui& gui) {
    if (reason.empty()) return;
    gui.label(ReasonRect(ScreenOrientationMy::IsLandscape(), gui.screenWidth(), gui.screenHeight()), reason, reasonStyle);
}

void js_EffectLossActivator::ActivateLoss() { AL(); }

pf::Routine js_EffectLossActivator::AL() {
    if (!locker) co_return;
    locker = false;
    // A white piece fewer than at the start is the one way a level is lost with bombs to spare;
    // otherwise the bombs ran out with black pieces left.
    const pf::Object* counter = pf::world().find("uiBombs");
    const js_uiBomb* bombs = counter ? counter->get<js_uiBomb>() : nullptr;
    const bool whiteLost = bombs && js_uiBomb::checkers_white_ammount < bombs->checkers_white_ammountInitial;
    reason = whiteLost ? _textWhiteLost : _textNoBombs;
    // Defeat has its own colour in every palette (the announcement's material is shared with
    // victory's, so the text takes an own copy; the reload gives the next level a fresh one).
    if (pf::Object* p = pf::world().find("Palette"))
        if (const js_colorPalette* palette = p->get<js_colorPalette>())
            if (const pf::Color* c = palette->DefeatColour())
                if (pf::Object* a = announcement.get())
                    if (auto* r = a->get<pf::MeshRenderer>()) r->material()->setColor(*c);
    co_await outcome::announce(*this, "LossMoveToPoint", guiMusicScript.get(), musicManagerScript.get(), lossSound,
                               announcement, _textFailRestarting);
    co_await pf::waitSeconds(0.75f);
    pf::SceneManager::get().loadScene(pf::SceneManager::get().activeIndex());
}
