// The bomb font's glyph shapes as signed distance functions in pixels. A glyph is drawn in a
// line box whose top is y = 0 and whose pen starts at x = 0; y grows downward.
#pragma once
#include <functional>
#include <vector>

namespace pf::assetgen {

constexpr int kFontLineHeight = 128;
constexpr int kFontBase = 100;  // baseline, from the top of the line

struct GlyphShape {
    char code;
    int advance;
    // Signed distance in pixels from (x, y) to the glyph's outline: negative inside.
    // Empty for a glyph with nothing to draw (the space).
    std::function<float(float x, float y)> distance;
};

// Space, "/", digits, "B" (drawn as a bomb) and "x".
std::vector<GlyphShape> bombFontGlyphs();

}  // namespace pf::assetgen
