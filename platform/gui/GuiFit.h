// Fitting a widget's text into its rectangle: longer translations and narrow portrait screens must
// not push text out of (or under the clip of) its button, label or box.
//
// The style's size wins whenever the text already fits inside the rect minus padding. Otherwise the
// size drops just enough to fit, never below a readable floor; a word-wrapping style is measured
// wrapped at the inner width, so it may trade a smaller size for more lines, and a word is never
// split across lines while a smaller size would keep it whole. Only drawing uses the result: the
// recorded widget (rect, text, colours, style) stays as it was given.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/gui/Gui.h"

struct ImFont;

namespace pf {

// The smallest text size in pixels that fitting goes down to (a style set smaller keeps its size).
constexpr float kGuiMinTextPixels = 10.0f;

// The block size in pixels of text at a font size, wrapped at wrapWidth pixels (0 = only at '\n').
using GuiTextMeasure = std::function<glm::vec2(const std::string& text, float size, float wrapWidth)>;

struct GuiTextFit {
    float size = 0.0f;       // pixels per line
    float wrapWidth = 0.0f;  // 0 = no wrapping
    bool fits = true;        // false when even the floor size overflows (the text is then clipped)
};

// The size and wrapping to draw `text` with in `rect` for `style` on a screen `screenHeight` tall.
GuiTextFit fitGuiText(const std::string& text, const Rect& rect, const GuiStyle& style, float screenHeight,
                      const GuiTextMeasure& measure);

// The glyph ranges the GUI bakes into its font atlas (0-terminated pairs): Latin with the accents
// of the shipped languages, Cyrillic and typographic punctuation. Tests that measure text use
// the same ranges, so they measure what players see.
const unsigned short* guiGlyphRanges();
// The characters of `chars` (ascending) inside those ranges, as ranges of their own: the atlas
// bakes what the run shows, not every letter of the blocks.
std::vector<unsigned short> guiAtlasRanges(const std::vector<char32_t>& chars);

// The measure of a Dear ImGui font (the one the GUI draws with); needs only its atlas built.
GuiTextMeasure imguiTextMeasure(const ImFont* font);

// One drawn line: a range of the text, trailing blanks left out.
struct GuiTextLine {
    const char* begin;
    const char* end;
};
// The lines of `text` as that font wraps it at wrapWidth (0 = only at '\n'); blanks at a wrap are
// dropped. The ranges point into `text`.
std::vector<GuiTextLine> imguiTextLines(const ImFont* font, const std::string& text, float size, float wrapWidth);

}  // namespace pf
