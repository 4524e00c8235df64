/*
 * Puts up the exit panel, closing the pause menu and the credits as it opens, and then quits on a
 * later back press.
 */
#include "game/ui/Exit.h"

#include "game/ui/Credits.h"
#include "game/ui/PanelInstance.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "game/ui/js_LevelRestart.h"
#include "game/audio/js_MusicManager.h"

PF_REGISTER(Exit);

void Exit::reflect(pf::TypeBuilder<Exit>& t) {
    t.field("_exit", &Exit::_exit);
    t.message("ShowExit", &Exit::ShowExit).message("HideExit", &Exit::HideExit).message("Quit", &Exit::Quit);
    t.staticField("instance", &Exit::instance);
}

bool Exit::Active() {
    return panel::shown(instance.get());
}

void Exit::onCreate() {
    if (!panel::keepFirst(*this, instance)) return;
}

void Exit::onStart() {
    if (_exit) _exit->setActive(false);
}

void Exit::onUpdate() {
    // Shown in frame 500, the panel ignores a back press in frame 500 and quits on one from 501
    // on.
    if (pf::time().frame == shownFrame_) return;
    if (pf::Input::get().backPressed()) Quit();
}

void Exit::Quit() {
    pf::Settings::get().flush();
    pf::Engine::get().quit();
}

void Exit::ShowExit() {
    if (_exit) _exit->setActive(true);
    shownFrame_ = pf::time().frame;
    js_LevelRestart* hud = js_LevelRestart::instance.get();
    // DPM is a toggle, so it is called only when paused is set; otherwise it would open the menu.
    if (hud && hud->musicManagerScript && hud->musicManagerScript->paused) hud->DPM();
    // Active is true only with a kept instance, so the dereference needs no test.
    if (Credits::Active()) Credits::instance->GideCredits();
}

void Exit::HideExit() {
    if (_exit) _exit->setActive(false);
}
