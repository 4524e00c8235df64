/*
 * Turns the immediate calls made in onGui into two lists per pass, one of records for the dump and
 * one of items for the overlay to draw, and works out button presses on the way. Every button,
 * label and box ends in widget(), which must run between beginPass() and endPass(). A hold
 * outlives the pass, and the button that owns it is known only by its rect. Script clicks share
 * that hold and take two passes, moved on by endPass().
 */
#include "platform/gui/Gui.h"

#include "platform/core/Engine.h"
#include "platform/display/Display.h"
#include "platform/gui/GuiDraw.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"

namespace pf {

namespace gui_detail {
void clearSkinCache();
}

namespace {

// Made once and handed out again by every beginPass(), so a style changed on it stays changed in
// later passes.
const Asset<Skin>& defaultSkin() {
    static Asset<Skin> skin{"default", Skin::makeDefault()};
    return skin;
}

json rectJson(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

}  // namespace

Gui& gui() {
    static Gui g;
    return g;
}

int Gui::screenWidth() const { return Screen::width(); }
int Gui::screenHeight() const { return Screen::height(); }

// An empty asset selects the default skin, because widget() and the calls by style name use skin_
// without a check.
void Gui::setSkin(const Asset<Skin>& skin) { skin_ = skin ? skin : defaultSkin(); }

bool Gui::button(Rect rect, const std::string& text, const std::string& style) {
    return widget("button", rect, text, skin_->style(style), true);
}
bool Gui::button(Rect rect, const std::string& text, const GuiStyle& style) {
    return widget("button", rect, text, style, true);
}
void Gui::label(Rect rect, const std::string& text, const std::string& style) {
    widget("label", rect, text, skin_->style(style), false);
}
void Gui::label(Rect rect, const std::string& text, const GuiStyle& style) { widget("label", rect, text, style, false); }
void Gui::box(Rect rect, const std::string& text, const std::string& style) {
    widget("box", rect, text, skin_->style(style), false);
}
void Gui::box(Rect rect, const std::string& text, const GuiStyle& style) { widget("box", rect, text, style, false); }
void Gui::labelOnTop(Rect rect, const std::string& text, const std::string& style) {
    // The style is copied now, so later changes in the pass miss this label; the skin goes along
    // because widget() reads the fallback font from skin_.
    onTop_.push_back({rect, text, skin_->style(style), skin_});
}

namespace {
// The next element of a pass's list, made from one the last pass left (its strings keep their
// storage, so a pass like the last one allocates nothing).
template <class T>
T& reuse(std::vector<T>& list, std::vector<T>& spare) {
    if (spare.empty()) return list.emplace_back();
    // The element still holds an old widget's values, so the caller must set every field.
    list.push_back(std::move(spare.back()));
    spare.pop_back();
    return list.back();
}
// Adds to what spare still holds: after a pass of 10 widgets and one of 4, retiring the 4 to the 6
// left over makes 10 again.
template <class T>
void retire(std::vector<T>& list, std::vector<T>& spare) {
    for (T& item : list) spare.push_back(std::move(item));
    list.clear();
}
}  // namespace

bool Gui::widget(const char* kind, Rect rect, const std::string& text, const GuiStyle& style, bool interactive) {
    GuiWidget& rec = reuse(widgets_, spareWidgets_);
    rec.kind = kind;
    rec.rect = rect;
    rec.text = text;
    rec.textColor = style.normal.textColor;
    rec.style = style.name;
    const Input& in = Input::get();
    const glm::vec2 p = in.pointerTopLeft();
    const bool inside = rect.contains(p.x, p.y);
    bool pressed = false;
    if (interactive) {
        // The press looks for the text and takes the first match; the release looks for the rect,
        // so a button whose text changed in between still gets its click.
        if (clickPhase_ == 1 && !clickFound_ && text == clickText_) {
            clickFound_ = true;
            held_ = true;
            heldByScript_ = true;
            heldRect_ = rect;
        } else if (clickPhase_ == 2 && held_ && heldByScript_ && rect == heldRect_) {
            pressed = true;
            // Ending the hold here keeps a second button with the same rect from returning true as
            // well.
            held_ = false;
            heldByScript_ = false;
        }
        if (!heldByScript_) {
            // The first button under the pointer takes the press, as widgets drawn earlier do.
            if (in.getButtonDown("Fire1") && inside && !downTaken_) {
                downTaken_ = true;
                held_ = true;
                heldRect_ = rect;
            }
            // Tested after the press, so a down and an up within one frame make a complete press
            // in a single call.
            if (in.getButtonUp("Fire1") && held_ && rect == heldRect_) {
                pressed = inside;
                held_ = false;
            }
        }
    }
    // Worked out after the press handling: a held button stays active even with the pointer
    // outside it, and is no longer active in the pass that releases it.
    int state = 0;
    if (interactive && held_ && rect == heldRect_) {
        state = 2;
    } else if (interactive && inside) {
        state = 1;
    }
    DrawItem& item = reuse(draw_, spareDraw_);
    item.kind = kind;
    item.rect = rect;
    item.text = text;
    item.style = style;
    item.state = state;
    item.skinFont = skin_->font;
    return pressed;
}

// The old lists are retired only now, so they stay readable between frames. The hold is left
// alone, since a press may span many passes.
void Gui::beginPass() {
    retire(widgets_, spareWidgets_);
    retire(draw_, spareDraw_);
    skin_ = defaultSkin();
    downTaken_ = false;
}

void Gui::endPass() {
    if (!onTop_.empty()) {
        const Asset<Skin> current = skin_;
        for (const OnTop& t : onTop_) {
            skin_ = t.skin;
            widget("label", t.rect, t.text, t.style, false);
        }
        skin_ = current;
        onTop_.clear();
    }
    // A release that no button took (its button is gone, or it was let go elsewhere) ends the hold.
    if (held_ && !heldByScript_ && !Input::get().getButton("Fire1")) held_ = false;
    // A click set before pass N presses in N, moves to phase 2 here, releases in N+1 and returns
    // to 0.
    if (clickPhase_ == 1) {
        if (!clickFound_) {
            log::error("click \"" + clickText_ + "\": no button with that text in this frame");
            clickPhase_ = 0;
        } else {
            clickPhase_ = 2;
        }
    } else if (clickPhase_ == 2) {
        // The pressed button did not come back at its rect, so the hold is dropped without a
        // click.
        if (held_ && heldByScript_) held_ = false;
        heldByScript_ = false;
        clickPhase_ = 0;
    }
}

void Gui::reset() {
    widgets_.clear();
    draw_.clear();
    onTop_.clear();
    skin_ = defaultSkin();
    held_ = false;
    heldByScript_ = false;
    downTaken_ = false;
    clickText_.clear();
    clickPhase_ = 0;
    clickFound_ = false;
}

// Replaces a click still waiting. A hold left by that one falls under the pointer's rules, so
// endPass() can end it even if the new text matches nothing.
void Gui::scriptClick(const std::string& text) {
    clickText_ = text;
    clickPhase_ = 1;
    clickFound_ = false;
    if (held_) heldByScript_ = false;
}

namespace {

class GuiSystem : public System {
public:
    GuiSystem() {
        ScriptActions::get().add("click", {[](const json& v) -> Status {
                                               if (!v.is_string()) return Error{"expected the text of a button"};
                                               return {};
                                           },
                                           [](const json& v) { pf::gui().scriptClick(v.get<std::string>()); }});
    }
    const char* name() const override { return "gui"; }
    void init(const EngineConfig& config) override {
        pf::gui().reset();
        gui_draw::init(config);
    }
    void shutdown() override { gui_draw::shutdown(); }
    void reset() override {
        pf::gui().reset();
        gui_detail::clearSkinCache();
    }
    void gui() override {
        // The pf:: is needed because this method hides the free function of the same name.
        Gui& g = pf::gui();
        g.beginPass();
        Engine::get().runGuiHandlers(g);
        g.endPass();
    }
    void dump(json& out) override {
        json arr = json::array();
        for (auto& w : pf::gui().widgets())
            arr.push_back({{"kind", w.kind},
                           {"rect", rectJson(w.rect)},
                           {"text", w.text},
                           {"textColor", Codec<Color>::write(w.textColor)},
                           {"style", w.style}});
        out["gui"] = arr;
    }
};

PF_SYSTEM(GuiSystem, 90);

}  // namespace

}  // namespace pf
