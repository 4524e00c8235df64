// Restart button and the back key.
#include "game/ui/js_UiRestart.h"

#include "game/display/ScreenOrientationMy.h"
#include "game/ui/Exit.h"
#include "game/ui/HudIcons.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Scene.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"

// Height comes first, as in js_LevelRestart::ButtonSize: 135 by 230.4 at 1920 x 1080. Portrait
// takes the HUD's size so that all five buttons in the row match.
glm::vec2 js_UiRestart::ButtonSize(bool landscape, float W, float H) {
    if (landscape) return {0.125f * H, 0.12f * W};
    return js_LevelRestart::ButtonSize(false, W, H);
}

pf::Rect js_UiRestart::ButtonRect(bool landscape, float W, float H) {
    if (!landscape) return js_LevelRestart::RowRect(4, W, H);  // the last slot of the HUD row
    const glm::vec2 size = ButtonSize(landscape, W, H);
    const float h = size.x, w = size.y;
    // At 1920 x 1080 this puts the button at x 1643.52, y 938.25, leaving a fifth of its width
    // free on the right.
    return {W - 1.2f * w, H - 1.05f * h, w, h};
}

void js_UiRestart::onStart() {
    // Starting values only; onGui replaces them with the size for the current orientation.
    bttnH = 0.125f * static_cast<float>(pf::Screen::height());
    bttnW = 0.12f * static_cast<float>(pf::Screen::width());
}

void js_UiRestart::onUpdate() {
    if (!pf::Input::get().backPressed()) return;
    // While the panel is shown the same press quits through the panel itself; showing it again
    // would only restart its guard against the press that opened it.
    if (Exit::Active()) return;
    // Without a kept exit panel the back key does nothing here.
    if (Exit* exit = Exit::instance.get()) exit->ShowExit();
}

void js_UiRestart::onGui(pf::Gui& gui) {
    const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
    const bool landscape = ScreenOrientationMy::IsLandscape();
    const glm::vec2 size = ButtonSize(landscape, W, H);
    bttnH = size.x;
    bttnW = size.y;
    const pf::Rect rect = ButtonRect(landscape, W, H);
    bool pressed = false;
    // js_colorPalette sets this index to match the scene's palette. One outside the list falls
    // back to the icon style, so the button is drawn either way.
    if (customGuiStyleIndex >= 0 && customGuiStyleIndex < static_cast<int>(customGuiStyle.size()))
        pressed = gui.button(rect, "e", customGuiStyle[static_cast<std::size_t>(customGuiStyleIndex)]);
    else
        pressed = gui.button(rect, "e", hud::IconStyle(gui));
    // The label is drawn here because hud::IconButton, which pairs button and label, takes no
    // custom style.
    hud::HoverLabel(gui, rect, _textRestart);
    if (pressed) {
        auto& scenes = pf::SceneManager::get();
        // Restarting means loading the active scene again; the HUD's onStart then clears a pause
        // flag left on the music manager.
        scenes.loadScene(scenes.activeIndex());
    }
}

void js_UiRestart::reflect(pf::TypeBuilder<js_UiRestart>& t) {
    t.field("customGuiStyle", &js_UiRestart::customGuiStyle)
        .field("customGuiStyleIndex", &js_UiRestart::customGuiStyleIndex)
        .field("bttnH", &js_UiRestart::bttnH)
        .field("bttnW", &js_UiRestart::bttnW)
        .field("_textRestart", &js_UiRestart::_textRestart);
}

PF_REGISTER(js_UiRestart);
