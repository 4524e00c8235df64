// The immediate-mode GUI that behaviours draw in onGui(Gui&): buttons, labels and boxes at pixel
// rectangles from the top-left of the screen, drawn with the styles of the current skin.
//
// Contract:
// - One GUI pass a frame (frame step 10). Every widget of the pass is recorded in call order
//   (kind, rect, text, normal text colour, style name) for the dump's "gui" section.
// - button() returns true in the pass in which a press ends: the primary button ("Fire1", which
//   is also the first touch) went down with the pointer inside the button and came up inside the
//   same button. Releasing outside cancels the press. The script action {"click": "TEXT"} presses
//   the button drawn with that text in this frame and releases it in the next.
// - Styles are live: changing skin()->button().normal.textColor between widgets changes what the
//   following widgets draw with, and the change stays on the skin (shared by everyone using it).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/render/TextLayout.h"  // TextAnchor

namespace pf {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // pixels from the top-left of the screen
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    // Whether the two share some area (touching edges do not).
    bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How a widget looks in one state (normal, under the pointer, held down).
struct GuiStyleState {
    Color textColor{0, 0, 0, 1};
    Color backgroundColor{0, 0, 0, 0};  // drawn under the image; alpha 0 draws nothing
    std::string background;             // content name of an image ("" = none)
};

struct GuiStyle {
    std::string name;  // the style's name in its skin ("button"); recorded with each widget
    GuiStyleState normal, hover, active;
    std::string font;               // content name or file of a TTF; "" = the skin's font
    float fontSize = 0.04f;         // fraction of the screen height
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wordWrap = false;
    float padding = 4.0f;           // pixels between the rect's edge and the text
};

// Named styles. Every skin has at least "button", "label" and "box".
class Skin {
public:
    std::string name;  // content name, e.g. "skins/palette0.json"
    std::string font;  // default font of its styles ("" = the engine's default)

    // The style of that name, or nullptr.
    GuiStyle* find(const std::string& styleName);
    // The style of that name; a missing one is added as a copy of "label" (logged once).
    GuiStyle& style(const std::string& styleName);
    GuiStyle& button() { return style("button"); }
    GuiStyle& label() { return style("label"); }
    GuiStyle& box() { return style("box"); }
    const std::map<std::string, GuiStyle>& styles() const { return styles_; }
    std::map<std::string, GuiStyle>& styles() { return styles_; }

    // The built-in look used when no skin is set and as the base of every skin file.
    static std::shared_ptr<Skin> makeDefault();
    // Parses a skin document; errors name the file and the place inside it.
    static Result<std::shared_ptr<Skin>> parse(const json& doc, const std::string& name, const std::string& file);

private:
    std::map<std::string, GuiStyle> styles_;
};

// One recorded widget of a pass.
struct GuiWidget {
    std::string kind;  // "button", "label", "box"
    Rect rect;
    std::string text;
    Color textColor;   // the style's normal-state text colour when it was drawn
    std::string style;
};

class Gui {
public:
    bool button(Rect rect, const std::string& text, const std::string& style = "button");
    bool button(Rect rect, const std::string& text, const GuiStyle& style);
    void label(Rect rect, const std::string& text, const std::string& style = "label");
    void label(Rect rect, const std::string& text, const GuiStyle& style);
    void box(Rect rect, const std::string& text, const std::string& style = "box");
    void box(Rect rect, const std::string& text, const GuiStyle& style);
    // A label over every widget of the pass (a hint beside a button): recorded and drawn after
    // the pass's last widget, with the skin current at this call.
    void labelOnTop(Rect rect, const std::string& text, const std::string& style = "label");

    // The current skin: components set it before they draw. Each pass starts with the default
    // skin; a skin set stays current until changed or the pass ends.
    void setSkin(const Asset<Skin>& skin);
    const Asset<Skin>& skin() const { return skin_; }

    // Screen size in pixels (the same as pf::Screen).
    int screenWidth() const;
    int screenHeight() const;

    // A button took the pointer's current press (from the pass after the press to its release).
    bool holdsPress() const { return held_ && !heldByScript_; }

    // This pass's widgets so far (the last finished pass between frames).
    const std::vector<GuiWidget>& widgets() const { return widgets_; }

    // Driven by the GUI facility.
    void beginPass();
    void endPass();
    void reset();
    // The script action "click": presses the button with that text in the next pass.
    void scriptClick(const std::string& text);

    struct DrawItem {
        std::string kind;
        Rect rect;
        std::string text;
        GuiStyle style;      // a copy: later changes to the skin do not reach this widget
        int state = 0;       // 0 normal, 1 hover, 2 active
        std::string skinFont;
    };
    const std::vector<DrawItem>& drawList() const { return draw_; }

private:
    bool widget(const char* kind, Rect rect, const std::string& text, const GuiStyle& style, bool interactive);

    Asset<Skin> skin_;
    std::vector<GuiWidget> widgets_;
    std::vector<DrawItem> draw_;
    // The last pass's records, reused by the next one.
    std::vector<GuiWidget> spareWidgets_;
    std::vector<DrawItem> spareDraw_;
    struct OnTop {
        Rect rect;
        std::string text;
        GuiStyle style;
        Asset<Skin> skin;
    };
    std::vector<OnTop> onTop_;
    // The button that the pointer went down on: its rect, kept until the release.
    bool held_ = false;
    Rect heldRect_;
    bool heldByScript_ = false;
    bool downTaken_ = false;  // a button of this pass took this frame's press
    // Script clicks: 1 = press in the coming pass, 2 = release in the coming pass.
    std::string clickText_;
    int clickPhase_ = 0;
    bool clickFound_ = false;
};

// The GUI of the run (the one onGui receives).
Gui& gui();

// A style as a component field: either the name of a style in a skin file
// ("skins/hud.json#button") or an inline style object (the skin format's style object).
template <>
struct Codec<GuiStyle> {
    static constexpr bool isValue = true;
    static Status read(const json& j, GuiStyle& v, LoadContext& ctx);
    static json write(const GuiStyle& v);
};

namespace gui_detail {
Status readStyle(const json& j, GuiStyle& v, const std::string& where);
json writeStyle(const GuiStyle& v);
}  // namespace gui_detail

inline Status Codec<GuiStyle>::read(const json& j, GuiStyle& v, LoadContext& ctx) {
    return gui_detail::readStyle(j, v, ctx.where);
}
inline json Codec<GuiStyle>::write(const GuiStyle& v) { return gui_detail::writeStyle(v); }

}  // namespace pf
