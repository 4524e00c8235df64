// Fonts for 3D text and screen text. Content names:
//  - "fonts/DejaVuSans.ttf" (or any .ttf): a TrueType font through stb_truetype; names not found
//    under the content roots are looked up in /usr/share/fonts/truetype/dejavu/;
//  - "fonts/bombfont.json": an image font, a PNG atlas with a JSON glyph table
//    {"image": "bombfont.png", "lineHeight": px, "base": px,
//     "glyphs": {"B": {"x","y","w","h","xoffset","yoffset","advance"}, ...}}.
// Glyph metrics are in atlas pixels; layout scales them by size / lineHeight.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Codec.h"
#include "platform/render/Texture.h"

namespace pf {

struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // atlas pixel rectangle
    float xoff = 0, yoff = 0;              // from the pen to the quad's top-left, y down
    float advance = 0;
};

class Font {
public:
    std::string name;
    float lineHeight = 1.0f;  // atlas pixels from one baseline to the next
    float ascent = 1.0f;      // atlas pixels from the top of a line to its baseline
    bool imageFont = false;  // coloured glyphs (the bomb) are drawn with their own colours

    // Both are made on first use: a TrueType font rasterises its atlas only once a glyph is
    // measured or drawn, so runs that never show text never pay for it. It bakes the characters
    // of the glyph set (GlyphSet.h); asked for one it lacks, it adds it to the set and bakes
    // again, which ends the life of every Glyph pointer and atlas rectangle handed out before.
    const Glyph* glyph(char32_t c) const;
    const std::shared_ptr<Texture>& atlas() const;
    // Bakes again at most once so that every character of the text is in (layout calls it
    // first, so one layout never mixes two bakes).
    void holdText(std::string_view utf8) const;
    // How many times the atlas was baked: layouts made before the last bake are stale.
    std::uint32_t bakes() const { return bakes_; }

    // For loaders: the glyph table and atlas now, or a routine that fills both when first asked
    // and, for fonts that can bake again, a routine that does it with the glyph set of the time.
    void setGlyphs(std::map<char32_t, Glyph> glyphs, std::shared_ptr<Texture> atlas);
    void setBuilder(std::function<void(Font&)> build) { build_ = std::move(build); }
    void setRebaker(std::function<void(Font&)> rebake) { rebake_ = std::move(rebake); }
    bool built() const { return !build_; }

private:
    void ensureBuilt() const;
    void bake(const std::function<void(Font&)>& how) const;
    mutable std::function<void(Font&)> build_;
    std::function<void(Font&)> rebake_;
    mutable std::uint32_t bakedAt_ = 0;  // the glyph set's generation at the last bake
    mutable std::uint32_t bakes_ = 0;
    mutable std::shared_ptr<Texture> atlas_;
    mutable std::map<char32_t, Glyph> glyphs_;
};

namespace render {
// The font used when none is given.
std::shared_ptr<Font> defaultFont();
}

}  // namespace pf
