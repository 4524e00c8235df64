#include "game/ui/HudIcons.h"

#include <algorithm>

#include "game/localisation/TextResolver.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"

namespace hud {

namespace {

std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

const char* IconStyle(pf::Gui& gui) { return gui.skin() && gui.skin()->find("icon") ? "icon" : "button"; }

pf::Rect HoverLabelRect(const pf::Rect& button, float labelW, float labelH, float W, float H) {
    const float gap = 0.01f * std::min(W, H);
    const float cx = button.x + button.w / 2.0f, cy = button.y + button.h / 2.0f;
    pf::Rect r{cx - labelW / 2.0f, cy - labelH / 2.0f, labelW, labelH};
    if (W > H)
        r.x = cx < W / 2.0f ? button.x + button.w + gap : button.x - gap - labelW;
    else
        r.y = cy > H / 2.0f ? button.y - gap - labelH : button.y + button.h + gap;
    r.w = std::min(r.w, W);
    r.h = std::min(r.h, H);
    r.x = std::clamp(r.x, 0.0f, W - r.w);
    r.y = std::clamp(r.y, 0.0f, H - r.h);
    return r;
}

void HoverLabel(pf::Gui& gui, const pf::Rect& button, const std::string& text) {
    if (!pf::Platform::isDesktop()) return;
    const pf::Input& in = pf::Input::get();
    if (in.pointerFromTouch()) return;
    const glm::vec2 p = in.pointerTopLeft();
    if (!button.contains(p.x, p.y) || !gui.skin()) return;
    const char* style = gui.skin()->find("hint") ? "hint" : "box";
    const pf::GuiStyle& st = gui.skin()->style(style);
    const std::string label = TextResolver::Translate(text);
    const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
    // Sized for the text at the style's size, taken of the screen's shorter side so a tall
    // portrait screen does not blow it up (an average letter is about 0.62 of it wide); the GUI's
    // fitting brings the text down to the rectangle.
    const float size = st.fontSize * std::min(W, H);
    const float w = 0.62f * size * static_cast<float>(characters(label)) + 2.0f * st.padding + size;
    const float h = 1.6f * size;
    gui.labelOnTop(HoverLabelRect(button, w, h, W, H), label, style);
}

bool IconButton(pf::Gui& gui, const pf::Rect& rect, const char* text, const std::string& label) {
    const bool pressed = gui.button(rect, text, IconStyle(gui));
    HoverLabel(gui, rect, label);
    return pressed;
}

}  // namespace hud
