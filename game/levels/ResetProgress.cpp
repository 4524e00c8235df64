/*
 * Runs the dialog that wipes the player's progress. One instance is kept and its dialog starts
 * hidden; the bound messages open it, close it or confirm the reset. Confirming clears both the
 * stored settings and the copies held in memory, then loads scene 0, whose start-up code reads the
 * cleared store.
 */
#include "game/levels/ResetProgress.h"

#include "game/levels/Stars.h"
#include "game/levels/TeachingCard.h"
#include "game/levels/js_uiSliding.h"
#include "game/ui/PanelInstance.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/settings/Settings.h"

PF_REGISTER(ResetProgress);

void ResetProgress::reflect(pf::TypeBuilder<ResetProgress>& t) {
    t.field("_ResetDialog", &ResetProgress::_ResetDialog);
    t.message("ShowDialog", &ResetProgress::ShowDialog)
        .message("CloseDialog", &ResetProgress::CloseDialog)
        .message("ResetAllProgress", &ResetProgress::ResetAllProgress);
    t.staticField("instance", &ResetProgress::instance);
}

bool ResetProgress::Active() {
    return panel::shown(instance.get());
}

void ResetProgress::onCreate() {
    // A copy that is not kept must leave before it touches the dialog.
    if (!panel::keepFirst(*this, instance)) return;
    if (_ResetDialog) _ResetDialog->setActive(false);
}

void ResetProgress::ShowDialog() {
    if (_ResetDialog) _ResetDialog->setActive(true);
}

void ResetProgress::CloseDialog() {
    if (_ResetDialog) _ResetDialog->setActive(false);
}

void ResetProgress::ResetAllProgress() {
    CloseDialog();
    auto& store = pf::Settings::get();
    store.setInt("LevelProgress", 0);
    store.remove("T1");
    store.remove("T2");
    TeachingCard::ForgetAll();
    // Stars belong to the progress: a fresh start shows none, as a new player's strip would.
    stars::ForgetAll();
    // The static copy and the live preview flags do not follow the store, so they are reset by
    // hand.
    js_uiSliding::LevelProgress = 0;
    if (js_uiSliding* sliding = js_uiSliding::instance.get()) {
        sliding->FirstPreview = false;
        sliding->SecondPreview = false;
    }
    store.setInt("FirstPreview", 0);
    store.setInt("SecondPreview", 0);
    // Comes last: Tutorial1 looks for its marks when the scene is created, so they must be gone by
    // then.
    pf::SceneManager::get().loadScene(0);
}
