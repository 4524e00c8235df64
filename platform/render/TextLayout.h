// Lays out a string in a font: one quad per visible glyph, lines broken at '\n', each line
// aligned left, centre or right, the whole block placed by its anchor. Units: the line height
// is `size`; x right, y up; the anchor point is the origin.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/render/Font.h"

namespace pf {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment { Left, Center, Right };

// "upper-left" ... "lower-right", "middle-center"; "left" | "center" | "right".
bool parseAnchor(const std::string& s, TextAnchor& out);
bool parseAlignment(const std::string& s, TextAlignment& out);

struct GlyphQuad {
    glm::vec2 min, max;      // position, y up
    glm::vec2 uvMin, uvMax;  // uvMin is the top-left of the glyph in the atlas
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    glm::vec2 min{0.0f}, max{0.0f};  // the block's box (lines × line height, widest line)
    int lines = 0;
};

TextLayout layoutText(const Font& font, const std::string& utf8, float size, TextAnchor anchor,
                      TextAlignment alignment, float lineSpacing = 1.0f);

// The last layout of one label, made again only when its text, font (or the font's bake),
// size, anchor, alignment or line spacing changed, so unchanged labels cost a comparison a frame.
class TextLayoutCache {
public:
    // The layout for these inputs; `relaidOut()` tells whether this call made it anew.
    const TextLayout& get(const Font& font, const std::string& utf8, float size, TextAnchor anchor,
                          TextAlignment alignment, float lineSpacing = 1.0f);
    bool relaidOut() const { return relaid_; }

private:
    const Font* font_ = nullptr;
    std::string fontName_;
    std::uint32_t bakes_ = 0;
    std::string text_;
    float size_ = 0.0f, lineSpacing_ = 0.0f;
    TextAnchor anchor_ = TextAnchor::MiddleCenter;
    TextAlignment alignment_ = TextAlignment::Center;
    bool valid_ = false, relaid_ = false;
    TextLayout layout_;
};

}  // namespace pf
