#include "game/ui/js_panelBox.h"

#include "game/localisation/TextResolver.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

PF_REGISTER(js_panelBox);

void js_panelBox::reflect(pf::TypeBuilder<js_panelBox>& t) {
    t.field("title", &js_panelBox::title)
        .field("text", &js_panelBox::text)
        .field("rect", &js_panelBox::rect)
        .field("style", &js_panelBox::style)
        .field("titleStyle", &js_panelBox::titleStyle);
    t.message("Hide", &js_panelBox::Hide);
}

void js_panelBox::Hide() { object().setActive(false); }

void js_panelBox::onCreate() {
    title = TextResolver::Translate(title);
    text = TextResolver::Translate(text);
    const std::string version = pf::Engine::get().version();
    for (std::size_t at = text.find("<version>"); at != std::string::npos; at = text.find("<version>", at + version.size()))
        text.replace(at, 9, version);
}

void js_panelBox::onGui(pf::Gui& gui) {
    const float W = static_cast<float>(gui.screenWidth());
    const float H = static_cast<float>(gui.screenHeight());
    const pf::Rect r{rect.x * W, rect.y * H, rect.z * W, rect.w * H};
    gui.box(r, "", style);
    const float pad = 0.03f * H;
    const float titleH = title.empty() ? 0.0f : 0.1f * r.h;
    if (!title.empty()) gui.label({r.x + pad, r.y + pad, r.w - 2 * pad, titleH}, title, titleStyle);
    gui.label({r.x + pad, r.y + pad + titleH, r.w - 2 * pad, r.h - 2 * pad - titleH}, text, style);
}
