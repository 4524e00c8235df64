#include "game/outcome/js_EffectWinActivator.h"

#include "game/audio/js_MusicManager.h"
#include "game/display/ScreenOrientationMy.h"
#include "game/levels/Stars.h"
#include "game/levels/Tutorial1.h"
#include "game/levels/js_uiSliding.h"
#include "game/localisation/TextResolver.h"
#include "game/outcome/Announce.h"
#include "game/ui/js_panelBox.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/render/Screen.h"
#include "platform/render/TextMesh.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <optional>

PF_REGISTER(js_EffectWinActivator);

void js_EffectWinActivator::reflect(pf::TypeBuilder<js_EffectWinActivator>& t) {
    t.field("winSound", &js_EffectWinActivator::winSound)
        .field("announcement", &js_EffectWinActivator::announcement)
        .field("locker", &js_EffectWinActivator::locker)
        .field("customGuiStyle", &js_EffectWinActivator::customGuiStyle)
        .field("bttnH", &js_EffectWinActivator::bttnH)
        .field("bttnW", &js_EffectWinActivator::bttnW)
        .field("drawWinButton", &js_EffectWinActivator::drawWinButton)
        .field("guiMusicScript", &js_EffectWinActivator::guiMusicScript)
        .field("musicManagerScript", &js_EffectWinActivator::musicManagerScript)
        .field("_showingTime", &js_EffectWinActivator::_showingTime)
        .field("_textVictory", &js_EffectWinActivator::_textVictory)
        .field("_textLevelCleared", &js_EffectWinActivator::_textLevelCleared)
        .field("_textNextLevel", &js_EffectWinActivator::_textNextLevel)
        .field("endingPanel", &js_EffectWinActivator::endingPanel)
        .field("starsEarned", &js_EffectWinActivator::starsEarned);
    t.message("ActivateWin", &js_EffectWinActivator::ActivateWin)
        .message("ReplayFromFirstLevel", &js_EffectWinActivator::ReplayFromFirstLevel);
}

void js_EffectWinActivator::onStart() {
    bttnH = static_cast<float>(pf::Screen::height()) * 0.125f;
    bttnW = static_cast<float>(pf::Screen::width()) * 0.6f;
    if (pf::Object* mm = pf::world().find("MusicManager"))
        musicManagerScript = pf::Ref<js_MusicManager>(mm->get<js_MusicManager>());
    // A scene that names no HUD gets the one of the loaded level.
    if (!guiMusicScript) guiMusicScript = js_LevelRestart::instance;
    _textVictory = TextResolver::Translate(_textVictory);
    _textLevelCleared = TextResolver::Translate(_textLevelCleared);
    _textNextLevel = TextResolver::Translate(_textNextLevel);
    progressAtStart_ = js_uiSliding::LevelProgress;
}

int js_EffectWinActivator::LevelsCleared(int progress, bool firstPreview, bool secondPreview, int levels) {
    const int cleared = std::max(progress, 0) + (firstPreview ? 1 : 0) + (secondPreview ? 1 : 0);
    return std::min(cleared, levels);
}

void js_EffectWinActivator::ReplayFromFirstLevel() { pf::SceneManager::get().loadScene(0); }

void js_EffectWinActivator::onUpdate() {
    _showingTime += pf::time().delta;
    if (_showingTime > 4.0f) _showingTime = 0.0f;
}

void js_EffectWinActivator::ActivateWin() { AW(); }

std::string js_EffectWinActivator::GetNextLevelButtonText() const {
    return _showingTime < 2.0f ? _textLevelCleared : _textNextLevel;
}

pf::Routine js_EffectWinActivator::AW() {
    if (!locker) co_return;
    locker = false;
    // The last shot spent the last bomb before the pieces came to rest: no word of a restart now.
    Tutorial1::HideOutOfBombs();
    co_await outcome::announce(*this, "MoveToPoint", guiMusicScript.get(), musicManagerScript.get(), winSound,
                               announcement, _textVictory);
    // The victory that clears the last level not yet cleared closes the game with a panel; a
    // cleared game played again leads on with the button as before.
    showStars_ = true;
    const int N = pf::SceneManager::get().sceneCount();
    js_panelBox* ending = endingPanel ? endingPanel->get<js_panelBox>() : nullptr;
    if (ending && progressAtStart_ < N && js_uiSliding::LevelProgress >= N) {
        const js_uiSliding* s = js_uiSliding::instance.get();
        const int cleared = LevelsCleared(js_uiSliding::LevelProgress, s && s->FirstPreview, s && s->SecondPreview, N);
        // Shown first: a panel that starts inactive is set up (and translated) when first shown.
        endingPanel->setActive(true);
        ending->Replace("<cleared>", std::to_string(cleared));
        ending->Replace("<levels>", std::to_string(N));
        co_return;
    }
    drawWinButton = true;
    _showingTime = 0.5f;
}

pf::Rect js_EffectWinActivator::StarsRect(float W, float H, const pf::Rect* panel) {
    const float h = 0.09f * H;
    // Under the ending panel, or as a band on top of the button (whose rect onGui gives).
    if (panel) return {panel->x, std::min(panel->y + panel->h + 0.01f * H, H - h), panel->w, h};
    const float bw = 0.6f * W, bh = 0.125f * H;
    return {std::floor(W / 2) - 0.5f * bw, std::floor(H / 2) + bh - h, bw, h};
}

void js_EffectWinActivator::onGui(pf::Gui& gui) {
    const int W = gui.screenWidth();
    const int H = gui.screenHeight();
    if (showStars_ && starsEarned > 0) {
        const pf::GuiStyle* skinned = gui.skin() ? gui.skin()->find("stars") : nullptr;
        pf::GuiStyle style = skinned ? *skinned : pf::GuiStyle{};
        style.fontSize = 0.07f;
        std::optional<pf::Rect> panel;
        if (const pf::Object* o = endingPanel.get(); o && o->activeInHierarchy())
            if (const auto* box = o->get<js_panelBox>())
                panel = js_panelBox::Place(box->rect, box->portraitRect, W, H,
                                           ScreenOrientationMy::ScreenOrientation() == pf::ScreenOrientation::LandscapeLeft);
        // On the colours of the button or of the panel's box, so the stars read over any board.
        const pf::GuiStyle* box = gui.skin() ? gui.skin()->find("box") : nullptr;
        if (!panel) {
            style.normal.textColor = customGuiStyle.normal.textColor;
            style.normal.backgroundColor = customGuiStyle.normal.backgroundColor;
        } else if (box) {
            style.normal.backgroundColor = box->normal.backgroundColor;
        }
        gui.label(StarsRect(static_cast<float>(W), static_cast<float>(H), panel ? &*panel : nullptr),
                  stars::Row(starsEarned), style);
    }
    if (!drawWinButton) return;
    // Sized from the screen of this pass: after a turn the first frame's width would reach past
    // the edges of the narrower screen.
    bttnH = static_cast<float>(H) * 0.125f;
    bttnW = static_cast<float>(W) * 0.6f;
    const int L = pf::SceneManager::get().activeIndex();
    const int N = pf::SceneManager::get().sceneCount();
    const int P = js_uiSliding::LevelProgress;
    const pf::Rect rect{static_cast<float>(W / 2) - 0.5f * bttnW, static_cast<float>(H / 2) + bttnH, bttnW, bttnH};
    const std::string text = GetNextLevelButtonText();
    if (L == N - 1) {
        if (gui.button(rect, text, customGuiStyle))
            if (js_uiSliding* sliding = js_uiSliding::instance.get()) sliding->LRL();
    } else if (L <= P) {
        if (gui.button(rect, text, customGuiStyle)) pf::SceneManager::get().loadScene(L + 1);
    } else {
        if (gui.button(rect, text, customGuiStyle)) pf::SceneManager::get().loadScene(P);
    }
    // No label over the button on the last scene: an empty label in the button's style painted
    // its background over the button's text.
}
