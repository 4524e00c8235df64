#include "platform/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/render/Assets.h"
#include "platform/render/GlyphSet.h"
#include "platform/render/TrueType.h"

namespace pf {

namespace render {
namespace {
// The blocks a TrueType font may bake: Latin (with the accents of the shipped languages), Greek
// and Cyrillic; other characters draw as '?'.
struct Span {
    char32_t first, count;
};
constexpr Span kSpans[] = {{32, 95}, {160, 224}, {0x370, 0x90}, {0x400, 0x100}, {0x2010, 0x20}, {0x20AC, 1}};

bool inSpans(char32_t c) {
    for (const Span& s : kSpans)
        if (c >= s.first && c < s.first + s.count) return true;
    return false;
}
}  // namespace
}  // namespace render

void Font::bake(const std::function<void(Font&)>& how) const {
    bakedAt_ = glyphs::generation();
    ++bakes_;
    how(const_cast<Font&>(*this));
}

void Font::ensureBuilt() const {
    if (!build_) return;
    auto build = std::move(build_);
    build_ = nullptr;
    bake(build);
}

const Glyph* Font::glyph(char32_t c) const {
    ensureBuilt();
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return &it->second;
    // Only characters of the blocks a TrueType font bakes can come with a bake; one the font
    // lacks stays missing without a bake per call.
    if (!rebake_ || !render::inSpans(c)) return nullptr;
    glyphs::reserve(c);
    if (bakedAt_ == glyphs::generation()) return nullptr;
    bake(rebake_);
    it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

void Font::holdText(std::string_view utf8) const {
    ensureBuilt();
    if (!rebake_) return;
    bool missing = false;
    forEachCodePoint(utf8, [&](char32_t c) {
        if (c < 0x80 || glyphs_.count(c) || !render::inSpans(c)) return;
        glyphs::reserve(c);
        missing = true;
    });
    if (missing && bakedAt_ != glyphs::generation()) bake(rebake_);
}

const std::shared_ptr<Texture>& Font::atlas() const {
    ensureBuilt();
    return atlas_;
}

void Font::setGlyphs(std::map<char32_t, Glyph> glyphs, std::shared_ptr<Texture> atlas) {
    glyphs_ = std::move(glyphs);
    atlas_ = std::move(atlas);
}

namespace render {
namespace {

constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kDefaultFont = "fonts/DejaVuSans.ttf";
constexpr float kBakePixels = 48.0f;
constexpr int kMaxAtlas = 4096;

std::map<std::string, std::shared_ptr<Font>>& fonts() {
    static std::map<std::string, std::shared_ptr<Font>> c;
    return c;
}

std::string fontPath(const std::string& name) {
    std::string p = content::resolve(name);
    if (!p.empty()) return p;
    const std::string base = std::filesystem::path(name).filename().string();
    const std::string sys = kSystemFonts + base;
    return std::filesystem::exists(sys) ? sys : "";
}

// Packs the glyph set's characters of kSpans into one alpha atlas (one channel: a quarter of
// RGBA; its CPU copy goes once it is on the GPU), the smallest power-of-two size they fit. A font
// baked again keeps its texture object, so what draws with it keeps its place in the batches.
void packTrueType(Font& f, const std::vector<unsigned char>& data) {
    std::vector<int> chars;
    for (char32_t c : glyphs::all())
        if (inSpans(c)) chars.push_back(static_cast<int>(c));
    std::shared_ptr<Texture> tex = f.atlas() ? f.atlas() : std::make_shared<Texture>();
    tex->name = f.name + " atlas";
    tex->channels = 1;
    tex->freeAfterUpload = true;
    tex->dirty = true;
    std::vector<stbtt_packedchar> packed(chars.size());
    stbtt_pack_range range{kBakePixels, 0, chars.data(), static_cast<int>(chars.size()), packed.data(), 0, 0};
    bool fitted = false;
    for (int w = 256, h = 256; !fitted && w <= kMaxAtlas; (w == h ? w : h) *= 2) {
        tex->width = w;
        tex->height = h;
        tex->rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        packed.assign(chars.size(), stbtt_packedchar{});
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, tex->rgba.data(), w, h, 0, 2, nullptr)) break;
        stbtt_PackSetOversampling(&pc, 1, 1);
        fitted = stbtt_PackFontRanges(&pc, data.data(), 0, &range, 1) == 1;
        stbtt_PackEnd(&pc);
    }
    std::map<char32_t, Glyph> glyphs;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const stbtt_packedchar& pcg = packed[k];
        if (pcg.xadvance == 0.0f && pcg.x1 == pcg.x0) continue;  // not in the font, or not packed
        Glyph g;
        g.x0 = pcg.x0;
        g.y0 = pcg.y0;
        g.x1 = pcg.x1;
        g.y1 = pcg.y1;
        g.xoff = pcg.xoff;
        g.yoff = pcg.yoff + f.ascent;  // from the line top
        g.advance = pcg.xadvance;
        glyphs[static_cast<char32_t>(chars[k])] = g;
    }
    f.setGlyphs(std::move(glyphs), tex);
}

Result<std::shared_ptr<Font>> loadTrueType(const std::string& name, const std::string& path) {
    auto file = readTrueType(path);
    if (!file) return Error{file.error()};
    const std::vector<unsigned char>& data = file.value();
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return Error{path + ": not a readable TrueType font"};
    auto f = std::make_shared<Font>();
    f->name = name;
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    f->ascent = static_cast<float>(ascent) * scale;
    f->lineHeight = static_cast<float>(ascent - descent + gap) * scale;
    // Only the metrics stay: each bake (the first glyph asked for, a character new to the glyph
    // set) reads the file again, so a font that is loaded but never drawn holds no memory.
    auto bake = [path](Font& font) {
        if (auto again = readTrueType(path))
            packTrueType(font, again.value());
        else
            log::error(again.error() + "; its texts are not drawn");
    };
    f->setBuilder(bake);
    f->setRebaker(bake);
    return f;
}

// The first code point of a glyph table key.
char32_t firstCodePoint(const std::string& s) {
    const std::u32string cps = decodeUtf8(s);
    return cps.empty() ? 0 : cps[0];
}

Result<std::shared_ptr<Font>> loadImageFont(const std::string& name, const std::string& path) {
    auto doc = content::readJson(path);
    if (!doc) return Error{doc.error()};
    const auto& j = doc.value();
    if (!j.is_object()) return Error{path + ": expected {\"image\", \"lineHeight\", \"glyphs\"}"};
    // Without "image" the atlas is the PNG of the same name beside the table.
    if (j.contains("image") && !j["image"].is_string()) return Error{path + ": \"image\": expected a PNG file name"};
    if (!j.contains("lineHeight") || !finiteFloat(j["lineHeight"]) || j["lineHeight"].get<float>() <= 0)
        return Error{path + ": \"lineHeight\": expected a positive number of pixels"};
    if (!j.contains("glyphs") || !j["glyphs"].is_object())
        return Error{path + ": \"glyphs\": expected {\"B\": {\"x\", \"y\", \"w\", \"h\", ...}}"};
    // The image sits next to the table.
    const std::string dir = std::filesystem::path(name).parent_path().string();
    const std::string imageFile = j.contains("image") ? j["image"].get<std::string>()
                                                      : std::filesystem::path(name).stem().string() + ".png";
    const std::string imageName = (dir.empty() ? "" : dir + "/") + imageFile;
    auto tex = loadTexture(imageName);
    if (!tex) return Error{path + ": \"image\": " + tex.error()};
    // Only the GPU reads a font's atlas: its pixels leave memory once uploaded.
    tex.value()->freeAfterUpload = true;
    auto f = std::make_shared<Font>();
    f->name = name;
    f->imageFont = true;
    std::map<char32_t, Glyph> glyphs;
    f->lineHeight = j["lineHeight"].get<float>();
    f->ascent = f->lineHeight * 0.8f;
    if (j.contains("base")) {
        if (!finiteFloat(j["base"])) return Error{path + ": \"base\": expected " + kFiniteNumber};
        f->ascent = j["base"].get<float>();
    }
    for (auto& item : j["glyphs"].items()) {
        // Named copies: lambdas below may not capture structured bindings on every compiler.
        const std::string key = item.key();
        const auto& g = item.value();
        const std::string at = path + ": \"glyphs\" " + quote(key) + ": ";
        if (!g.is_object()) return Error{at + "expected {\"x\", \"y\", \"w\", \"h\", \"advance\"}"};
        auto num = [&](const char* k, float def, bool required) -> Result<float> {
            if (!g.contains(k)) {
                if (required) return Error{at + quote(k) + ": expected a number"};
                return def;
            }
            if (!finiteFloat(g[k])) return Error{at + quote(k) + ": expected " + kFiniteNumber};
            return g[k].get<float>();
        };
        auto x = num("x", 0, true), y = num("y", 0, true), w = num("w", 0, true), h = num("h", 0, true);
        for (auto* r : {&x, &y, &w, &h})
            if (!*r) return Error{r->error()};
        // The generator writes "xoff"/"yoff"; "xoffset"/"yoffset" are read as well.
        auto xo = num(g.contains("xoff") ? "xoff" : "xoffset", 0, false);
        auto yo = num(g.contains("yoff") ? "yoff" : "yoffset", 0, false);
        auto adv = num("advance", w.value(), false);
        for (auto* r : {&xo, &yo, &adv})
            if (!*r) return Error{r->error()};
        Glyph gl;
        gl.x0 = x.value();
        gl.y0 = y.value();
        gl.x1 = x.value() + w.value();
        gl.y1 = y.value() + h.value();
        gl.xoff = xo.value();
        gl.yoff = yo.value();
        gl.advance = adv.value();
        glyphs[firstCodePoint(key)] = gl;
    }
    f->setGlyphs(std::move(glyphs), tex.value());
    return f;
}

}  // namespace

void clearFontCache() { fonts().clear(); }

Result<std::shared_ptr<Font>> loadFont(const std::string& name) {
    if (auto it = fonts().find(name); it != fonts().end()) return it->second;
    const std::string path = fontPath(name);
    if (path.empty()) return Error{"font " + quote(name) + ": no such file in the content folders or " + kSystemFonts};
    auto ext = std::filesystem::path(path).extension().string();
    Result<std::shared_ptr<Font>> r = ext == ".json" ? loadImageFont(name, path)
                                      : (ext == ".ttf" || ext == ".otf")
                                          ? loadTrueType(name, path)
                                          : Result<std::shared_ptr<Font>>(
                                                Error{"font " + quote(name) + ": expected a .ttf or an image font .json"});
    if (!r) return r;
    fonts()[name] = r.value();
    return r;
}

std::shared_ptr<Font> defaultFont() {
    auto r = loadFont(kDefaultFont);
    return r ? r.value() : nullptr;
}

}  // namespace render
}  // namespace pf
