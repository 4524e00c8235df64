// In-level HUD buttons and the pause toggle.
#include "game/ui/js_LevelRestart.h"

#include "game/audio/js_MusicManager.h"
#include "game/display/RotationController.h"
#include "game/display/ScreenOrientationMy.h"
#include "game/levels/Tutorial1.h"
#include "game/ui/HudIcons.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

#include <algorithm>

namespace {
constexpr pf::Color kGray{0.5f, 0.5f, 0.5f, 1.0f};
}

// Returns (height, width), not (x, y): callers take size.x as the height. At 1920 x 1080 in
// landscape that is 97.2 high and 172.8 wide. In portrait at 1080 x 2400 the width is the smaller
// of 216 and 950.4 / 5 = 190.08, so 190.08.
glm::vec2 js_LevelRestart::ButtonSize(bool landscape, float W, float H) {
    if (landscape) return {0.09f * H, 0.09f * W};
    // Five buttons share the bottom row ("M", "S", "R", "^" and the restart button): on a tall
    // screen 0.09 of the height would be wider than a fifth of the row.
    return {0.19f * W, std::min(0.09f * H, (W - 2.0f * kRowMargin * W - 4.0f * kRowGap * W) / 5.0f)};
}

// The step is measured between left edges, so slot 4 ends exactly at the right margin. At 1080 x
// 2400 the margin is 21.6 and the step 211.68; slot 4 starts at 868.32 and ends at 1058.4, with
// 21.6 between neighbours.
pf::Rect js_LevelRestart::RowRect(int slot, float W, float H) {
    const glm::vec2 size = ButtonSize(false, W, H);
    const float h = size.x, w = size.y;
    const float margin = kRowMargin * W;
    const float step = (W - 2.0f * margin - w) / 4.0f;
    return {margin + static_cast<float>(slot) * step, H - 1.2f * h, w, h};
}

pf::Rect js_LevelRestart::ButtonRect(int slot, bool landscape, float W, float H) {
    if (!landscape) return RowRect(slot, W, H);
    const glm::vec2 size = ButtonSize(landscape, W, H);
    const float h = size.x, w = size.y;
    return {0.3f * w, H - static_cast<float>(slot + 1) * 1.05f * h, w, h};
}

// The newest copy takes over instance; unlike the menu panels, this HUD does not go through
// keepFirst.
void js_LevelRestart::onCreate() { instance = this; }

void js_LevelRestart::onStart() {
    bttnH = 0.09f * static_cast<float>(pf::Screen::height());
    bttnW = 0.09f * static_cast<float>(pf::Screen::width());
    pf::Object* mm = pf::world().find("MusicManager");
    musicManager = mm;
    musicManagerScript = mm ? mm->get<js_MusicManager>() : nullptr;
    // The flag lives on the persistent music manager, but this scene's pause menu starts closed: a
    // restart or level change made while the menu was open must not leave the first "^" press
    // closing a menu that is not there.
    if (js_MusicManager* m = musicManagerScript.get()) m->SetPaused(false);
}

void js_LevelRestart::onUpdate() {
    js_MusicManager* mm = musicManagerScript.get();
    if (!mm || !mm->paused || !pf::Input::get().getButtonUp("Fire1")) return;
    // A release on a GUI button drawn over the backdrop belongs to that button: the "^" button
    // would otherwise close the menu here and open it again in the same frame's GUI pass.
    const glm::vec2 at = pf::Input::get().pointerTopLeft();
    // This test uses the top-left pointer position, the space the widget rectangles are in; the
    // camera ray below takes pointerPosition instead.
    for (const auto& w : pf::gui().widgets())
        if (w.kind == "button" && w.rect.contains(at.x, at.y)) return;
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return;
    pf::physics::RaycastHit hit;
    if (!pf::physics::raycast(cam->screenPointToRay(pf::Input::get().pointerPosition()), hit) || !hit.collider) return;
    // A hit on any other object leaves the menu open.
    if (hit.collider->object().name() != "bgQuad") return;
    // DPM takes its direction from paused, so it is called before the flag is cleared. Its own
    // later write also gives false, so the two agree.
    DPM();
    mm->SetPaused(false);
}

void js_LevelRestart::onGui(pf::Gui& gui) {
    if (customSkinIndex >= 0 && customSkinIndex < static_cast<int>(customSkin.size()))
        gui.setSkin(customSkin[static_cast<std::size_t>(customSkinIndex)]);
    const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
    const bool landscape = ScreenOrientationMy::IsLandscape();
    const glm::vec2 size = ButtonSize(landscape, W, H);
    bttnH = size.x;
    bttnW = size.y;

    js_MusicManager* mm = musicManagerScript.get();
    const char* style = hud::IconStyle(gui);
    pf::Color scratch{0.0f};
    // This is a reference into the skin's style, so each assignment below recolours the skin
    // itself. C holds the colour from before the first change, and scratch takes the writes when
    // there is no skin.
    pf::Color& textColor = gui.skin() ? gui.skin()->style(style).normal.textColor : scratch;
    const pf::Color C = textColor;
    auto button = [&](int slot, const char* text, const std::string& label) {
        return hud::IconButton(gui, ButtonRect(slot, landscape, W, H), text, label);
    };

    // "M" is grey when either mute is set, "S" only for S_Mute.
    textColor = (mm && (mm->M_Mute || mm->S_Mute)) ? kGray : C;
    // The button call stands first in each condition because it also draws: with the other test
    // first, the button would vanish whenever that test failed.
    if (button(0, "M", _textMusic) && mm) mm->MusicFlip();
    textColor = (mm && mm->S_Mute) ? kGray : C;
    if (button(1, "S", _textSound) && mm) mm->SoundFlip();
    textColor = RotationController::Locked ? kGray : C;
    if (button(2, "R", _textRotationLock) && !Tutorial1::TutuorialIsActive) {
        if (RotationController::Locked)
            RotationController::OnRotate();
        else
            RotationController::OffRotate();
    }
    // Puts the skin's own colour back, both for the "^" button and for whatever is drawn with this
    // style afterwards.
    textColor = C;
    if (button(3, "^", mm && mm->paused ? _textResume : _textPause) && !Tutorial1::TutuorialIsActive) DPM();
}

// Gives the message table a function without a result; the routine is started and not waited for.
void js_LevelRestart::displayPauseMenu() { DPM(); }

// Toggles the menu by switching the children of the menu object, not the object itself. The old
// state is held in p across the wait, so the flag set one frame later matches what was done to the
// children. Without a music manager p is false, so each call opens the menu.
pf::Routine js_LevelRestart::DPM() {
    js_MusicManager* mm = musicManagerScript.get();
    const bool p = mm && mm->paused;
    pf::Object* menu = pf::world().findPath("_Varnholt/PauseMenu", true);
    pauseMenu = menu;
    if (menu)
        for (pf::Object* child : std::vector<pf::Object*>(menu->children())) child->setActive(!p);
    // The manager is looked up again after the wait, as it may have gone in the meantime.
    co_await pf::nextFrame();
    if (js_MusicManager* m = musicManagerScript.get()) m->SetPaused(!p);
}

void js_LevelRestart::reflect(pf::TypeBuilder<js_LevelRestart>& t) {
    t.field("customSkin", &js_LevelRestart::customSkin)
        .field("customSkinIndex", &js_LevelRestart::customSkinIndex)
        .field("musicManager", &js_LevelRestart::musicManager)
        .field("musicManagerScript", &js_LevelRestart::musicManagerScript)
        .field("pauseMenu", &js_LevelRestart::pauseMenu)
        .field("bttnH", &js_LevelRestart::bttnH)
        .field("bttnW", &js_LevelRestart::bttnW)
        .field("_textMusic", &js_LevelRestart::_textMusic)
        .field("_textSound", &js_LevelRestart::_textSound)
        .field("_textRotationLock", &js_LevelRestart::_textRotationLock)
        .field("_textPause", &js_LevelRestart::_textPause)
        .field("_textResume", &js_LevelRestart::_textResume)
        .staticField("instance", &instance)
        .message("displayPauseMenu", &js_LevelRestart::displayPauseMenu);
}

PF_REGISTER(js_LevelRestart);
