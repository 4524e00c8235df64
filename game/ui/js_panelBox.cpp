/*
 * Draws a panel's backdrop, title and body text and keeps both texts clear of the panel's buttons.
 * onCreate translates the texts and then fills in the version; Replace can put in further values
 * later. onGui turns the fractional rectangle into pixels with Place, sets the title above the
 * body, and lets GiveWay cut both back for each active child button. js_panelButton calls the same
 * Place, so both sides agree on where a button lies.
 */
#include "game/ui/js_panelBox.h"

#include <algorithm>

#include "game/display/ScreenOrientationMy.h"
#include "game/ui/js_panelButton.h"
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

// An empty placeholder is turned away because an empty search string matches at every position and
// the loop would not end. The search goes on behind the inserted value, so a value that contains
// its own placeholder is put in once.
void js_panelBox::Replace(const std::string& placeholder, const std::string& value) {
    if (placeholder.empty()) return;
    for (std::string* s : {&title, &text})
        for (std::size_t at = s->find(placeholder); at != std::string::npos; at = s->find(placeholder, at + value.size()))
            s->replace(at, placeholder.size(), value);
}

void js_panelBox::onCreate() {
    title = TextResolver::Translate(title);
    text = TextResolver::Translate(text);
    // Comes after the translation, so the dictionary is asked for the text with its placeholder
    // still in it.
    Replace("<version>", pf::Engine::get().version());
}

pf::Rect js_panelBox::Place(const glm::vec4& rect, const glm::vec4& portraitRect, int W, int H, bool landscape,
                            float* fontScale) {
    const glm::vec4 f = (!landscape && portraitRect.z > 0.0f) ? portraitRect : rect;
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    // On a 900 x 1600 portrait screen the scale is 900 / 1600 = 0.5625, so a font of 0.04 becomes
    // 0.04 * 1600 * 0.5625 = 36 pixels, as on a landscape screen 900 high.
    if (fontScale) *fontScale = landscape ? 1.0f : std::min(1.0f, w / h);
    return {f.x * w, f.y * h, f.z * w, f.w * h};
}

pf::Rect js_panelBox::GiveWay(const pf::Rect& text, const pf::Rect& b, float gap) {
    if (!b.overlaps(text)) return text;
    const float right = text.x + text.w, bottom = text.y + text.h;
    // For a text at (100, 100) sized 400 x 300, a button at (300, 300) sized 150 x 60 and a gap of
    // 10, the parts are above 400 x 190, below 400 x 30, left 190 x 300 and right 40 x 300; above
    // wins with 76000 square pixels.
    const pf::Rect parts[] = {
        {text.x, text.y, text.w, b.y - gap - text.y},                // above
        {text.x, b.y + b.h + gap, text.w, bottom - (b.y + b.h + gap)},  // below
        {text.x, text.y, b.x - gap - text.x, text.h},                // left
        {b.x + b.w + gap, text.y, right - (b.x + b.w + gap), text.h},   // right
    };
    // Stays an empty rectangle at the text's corner when the button leaves no room on any side.
    pf::Rect best{text.x, text.y, 0.0f, 0.0f};
    for (const pf::Rect& p : parts)
        if (p.w > 0.0f && p.h > 0.0f && p.w * p.h > best.w * best.h) best = p;
    return best;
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
    pf::Rect head{r.x + pad, r.y + pad, r.w - 2 * pad, titleH};
    pf::Rect bodyRect{r.x + pad, r.y + pad + titleH, r.w - 2 * pad, r.h - 2 * pad - titleH};
    // The texts give way to the panel's own buttons, so a long translation never runs under one.
    for (pf::Object* child : object().children()) {
        const js_panelButton* b = child->activeSelf() ? child->get<js_panelButton>() : nullptr;
        if (!b) continue;
        const pf::Rect br = Place(b->rect, b->portraitRect, gui.screenWidth(), gui.screenHeight(),
                                  ScreenOrientationMy::IsLandscape());
        // Each button cuts what the earlier ones left, so with several buttons the result can
        // depend on the order of the children.
        head = GiveWay(head, br, 0.5f * pad);
        bodyRect = GiveWay(bodyRect, br, 0.5f * pad);
    }
    if (!title.empty()) gui.label(head, title, headStyle);
    // The body text sits on the box: drawn without a background of its own.
    pf::GuiStyle body = boxStyle;
    for (pf::GuiStyleState* st : {&body.normal, &body.hover, &body.active}) {
        st->backgroundColor.a = 0.0f;
        st->background.clear();
    }
    gui.label(bodyRect, text, body);
}
