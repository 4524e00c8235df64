// Anchored restart button: the anchor is projected once, before the first frame.
#include "game/ui/js_uiButton.h"

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/display/Display.h"
#include "platform/render/Camera.h"

void js_uiButton::onStart() {
    pf::Camera* cam = pf::Camera::main();
    pf::Object* anchor = Anchor_Position.get();
    // Without a main camera or an anchor, viewPos keeps the value it had, such as one set through
    // its reflected field.
    if (!cam || !anchor) return;
    viewPos = cam->worldToScreenPoint(anchor->transform().position());
    // The projected y counts from the bottom of the screen and the GUI's from the top: on a screen
    // 720 high, 700 becomes 20.
    viewPos.y = static_cast<float>(pf::Screen::height()) - viewPos.y;
}

void js_uiButton::onGui(pf::Gui& gui) {
    // Position and size are pixels here, not fractions of the screen, so the button does not grow
    // with the resolution.
    if (gui.button(pf::Rect{viewPos.x, viewPos.y, 60.0f, 60.0f}, "j", customGuiStyle)) {
        auto& scenes = pf::SceneManager::get();
        scenes.loadScene(scenes.activeIndex());
    }
}

void js_uiButton::reflect(pf::TypeBuilder<js_uiButton>& t) {
    t.field("customGuiStyle", &js_uiButton::customGuiStyle)
        .field("Anchor_Position", &js_uiButton::Anchor_Position)
        .field("viewPos", &js_uiButton::viewPos);
}

PF_REGISTER(js_uiButton);
