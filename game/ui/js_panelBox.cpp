#include "game/ui/js_panelBox.h"

#include <algorithm>

#include "game/display/ScreenOrientationMy.h"
#include "game/localisation/TextResolver.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

PF_REGISTER(js_panelBox);

void js_panelBox::reflect(pf::TypeBuilder<js_panelBox>& t) {
    t.field("title", &js_panelBox::title)
        .field("text", &js_panelBox::text)
        .field("rect", &js_panelBox::rect)
        .field("portraitRect", &js_panelBox::portraitRect)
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

pf::Rect js_panelBox::Place(const glm::vec4& rect, const glm::vec4& portraitRect, int W, int H, bool landscape,
                            float* fontScale) {
    const glm::vec4 f = (!landscape && portraitRect.z > 0.0f) ? portraitRect : rect;
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    if (fontScale) *fontScale = landscape ? 1.0f : std::min(1.0f, w / h);
    return {f.x * w, f.y * h, f.z * w, f.w * h};
}

void js_panelBox::onGui(pf::Gui& gui) {
    const float H = static_cast<float>(gui.screenHeight());
    float scale = 1.0f;
    const pf::Rect r = Place(rect, portraitRect, gui.screenWidth(), gui.screenHeight(),
                             ScreenOrientationMy::IsLandscape(), &scale);
    pf::GuiStyle boxStyle = style;
    boxStyle.fontSize *= scale;
    pf::GuiStyle headStyle = titleStyle;
    headStyle.fontSize *= scale;
    gui.box(r, "", boxStyle);
    const float pad = 0.03f * H * scale;
    // A title line as tall as its font, with a little air below it.
    const float titleH = title.empty() ? 0.0f : headStyle.fontSize * H * 1.35f;
    if (!title.empty()) gui.label({r.x + pad, r.y + pad, r.w - 2 * pad, titleH}, title, headStyle);
    // The body text sits on the box: drawn without a background of its own.
    pf::GuiStyle body = boxStyle;
    for (pf::GuiStyleState* st : {&body.normal, &body.hover, &body.active}) {
        st->backgroundColor.a = 0.0f;
        st->background.clear();
    }
    gui.label({r.x + pad, r.y + pad + titleH, r.w - 2 * pad, r.h - 2 * pad - titleH}, text, body);
}
