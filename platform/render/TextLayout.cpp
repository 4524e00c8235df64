/*
 * Turns a UTF-8 string into positioned glyph quads and keeps the last result for a label.
 * layoutText first sets every line from x 0 with the block's top at y 0, noting which quads belong
 * to which line. Only when the widest line is known can a second pass shift the quads for
 * alignment and anchor. TextLayoutCache::get compares its inputs with the stored ones and runs
 * layoutText again on any difference.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <map>

#include "platform/render/GlyphSet.h"

namespace pf {

bool parseAnchor(const std::string& s, TextAnchor& out) {
    static const std::map<std::string, TextAnchor> kNames{
        {"upper-left", TextAnchor::UpperLeft},     {"upper-center", TextAnchor::UpperCenter},
        {"upper-right", TextAnchor::UpperRight},   {"middle-left", TextAnchor::MiddleLeft},
        {"middle-center", TextAnchor::MiddleCenter}, {"middle-right", TextAnchor::MiddleRight},
        {"lower-left", TextAnchor::LowerLeft},     {"lower-center", TextAnchor::LowerCenter},
        {"lower-right", TextAnchor::LowerRight}};
    auto it = kNames.find(s);
    // An unknown name leaves out untouched, so callers can preset a default; parseAlignment does
    // the same.
    if (it == kNames.end()) return false;
    out = it->second;
    return true;
}

bool parseAlignment(const std::string& s, TextAlignment& out) {
    if (s == "left") out = TextAlignment::Left;
    else if (s == "center") out = TextAlignment::Center;
    else if (s == "right") out = TextAlignment::Right;
    else return false;
    return true;
}


TextLayout layoutText(const Font& font, const std::string& utf8, float size, TextAnchor anchor,
                      TextAlignment alignment, float lineSpacing) {
    TextLayout out;
    font.holdText(utf8);
    // Scales font units to the requested size: a lineHeight of 32 at size 24 gives 0.75.
    const float s = size / font.lineHeight;
    const float step = size * lineSpacing;
    const Texture* atlas = font.atlas().get();
    const float aw = static_cast<float>(atlas ? atlas->width : 1);
    const float ah = static_cast<float>(atlas ? atlas->height : 1);
    // A missing space (image fonts often leave it out) still moves the pen.
    const float spaceAdvance = font.glyph(U' ') ? font.glyph(U' ')->advance : font.lineHeight * 0.3f;

    struct Line {
        std::size_t first, count;
        float width;
    };
    std::vector<Line> lines;
    Line cur{0, 0, 0.0f};
    float pen = 0.0f;
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == U'\r') continue;
        if (c == U'\n') {
            cur.width = pen;
            lines.push_back(cur);
            // first is the index the next quad will get, so a blank line keeps count 0 and shifts
            // nothing.
            cur = {out.quads.size(), 0, 0.0f};
            pen = 0.0f;
            continue;
        }
        const Glyph* g = font.glyph(c);
        // Unknown characters show as '?'. If that is missing too, they leave a gap as wide as a
        // space.
        if (!g && c != U' ') g = font.glyph(U'?');
        if (!g) {
            pen += spaceAdvance * s;
            continue;
        }
        // Glyphs without area add no quad but still move the pen, so quad indices do not match
        // character indices.
        if (g->x1 > g->x0 && g->y1 > g->y0) {
            // lines holds the finished lines only, so with a step of 24 the third line starts at
            // -48. yoff counts downwards, hence the minus.
            const float top = -static_cast<float>(lines.size()) * step - g->yoff * s;
            GlyphQuad q;
            q.min = {pen + g->xoff * s, top - (g->y1 - g->y0) * s};
            q.max = {pen + (g->xoff + g->x1 - g->x0) * s, top};
            q.uvMin = {g->x0 / aw, g->y0 / ah};
            q.uvMax = {g->x1 / aw, g->y1 / ah};
            out.quads.push_back(q);
            ++cur.count;
        }
        pen += g->advance * s;
    }
    cur.width = pen;
    // The last line has no '\n' to close it. Even an empty string gives one line, so lines.size()
    // - 1 below cannot wrap.
    lines.push_back(cur);

    float width = 0.0f;
    for (auto& l : lines) width = std::max(width, l.width);
    // Three lines of size 20 with spacing 1.5 are 2 * 30 + 20 = 80 high.
    const float height = static_cast<float>(lines.size() - 1) * step + size;
    const float alignK = alignment == TextAlignment::Left ? 0.0f : alignment == TextAlignment::Center ? 0.5f : 1.0f;
    // Depends on TextAnchor listing its values row by row, three to a row. MiddleRight is 5, so
    // column 2 and row 1: the block moves left by its full width and up by half its height.
    const int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    const float ox = -width * 0.5f * static_cast<float>(col);
    const float oy = height * 0.5f * static_cast<float>(row);
    for (auto& l : lines) {
        const float dx = (width - l.width) * alignK + ox;
        for (std::size_t i = l.first; i < l.first + l.count; ++i) {
            out.quads[i].min += glm::vec2(dx, oy);
            out.quads[i].max += glm::vec2(dx, oy);
        }
    }
    out.min = {ox, oy - height};
    out.max = {ox + width, oy};
    out.lines = static_cast<int>(lines.size());
    return out;
}

const TextLayout& TextLayoutCache::get(const Font& font, const std::string& utf8, float size, TextAnchor anchor,
                                       TextAlignment alignment, float lineSpacing) {
    // The address alone is not enough, as a new font can take the place of a freed one.
    relaid_ = !valid_ || &font != font_ || font.name != fontName_ || font.bakes() != bakes_ || utf8 != text_ || size != size_ ||
              anchor != anchor_ || alignment != alignment_ || lineSpacing != lineSpacing_;
    if (!relaid_) return layout_;
    layout_ = layoutText(font, utf8, size, anchor, alignment, lineSpacing);
    font_ = &font;
    fontName_ = font.name;
    // Read after the layout, so a bake during layoutText does not force another layout on the next
    // call.
    bakes_ = font.bakes();
    text_ = utf8;
    size_ = size;
    anchor_ = anchor;
    alignment_ = alignment;
    lineSpacing_ = lineSpacing;
    valid_ = true;
    return layout_;
}

}  // namespace pf
