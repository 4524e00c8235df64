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
    // A title line as tall as its font, with a little air below it.
    const float titleH = title.empty() ? 0.0f : titleStyle.fontSize * H * 1.35f;
    if (!title.empty()) gui.label({r.x + pad, r.y + pad, r.w - 2 * pad, titleH}, title, titleStyle);
    // The body text sits on the box: drawn without a background of its own.
    pf::GuiStyle body = style;
    for (pf::GuiStyleState* st : {&body.normal, &body.hover, &body.active}) {
        st->backgroundColor.a = 0.0f;
        st->background.clear();
    }
    gui.label({r.x + pad, r.y + pad + titleH, r.w - 2 * pad, r.h - 2 * pad - titleH}, text, body);
}
