#include "platform/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Scene.h"
#include "platform/render/Assets.h"
#include "platform/render/TrueType.h"

namespace pf {

void Font::ensureBuilt() const {
    if (!build_) return;
    auto build = std::move(build_);
    build_ = nullptr;
    build(const_cast<Font&>(*this));
}

const Glyph* Font::glyph(char32_t c) const {
    ensureBuilt();
    auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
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
constexpr int kAtlas = 1024;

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

// Latin (with the accents of the shipped languages), Greek and Cyrillic.
struct Span {
    int first, count;
};
constexpr Span kSpans[] = {{32, 95}, {160, 224}, {0x370, 0x90}, {0x400, 0x100}, {0x2010, 0x20}, {0x20AC, 1}};

// Packs every glyph of kSpans into one alpha atlas (one channel: a quarter of RGBA; its CPU copy
// goes once it is on the GPU).
void packTrueType(Font& f, const std::vector<unsigned char>& data) {
    auto tex = std::make_shared<Texture>();
    tex->name = f.name + " atlas";
    tex->width = tex->height = kAtlas;
    tex->channels = 1;
    tex->freeAfterUpload = true;
    tex->rgba.resize(static_cast<std::size_t>(kAtlas * kAtlas));
    std::map<char32_t, Glyph> glyphs;
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, tex->rgba.data(), kAtlas, kAtlas, 0, 2, nullptr)) {
        f.setGlyphs({}, tex);
        return;
    }
    stbtt_PackSetOversampling(&pc, 1, 1);
    std::vector<std::vector<stbtt_packedchar>> packed;
    std::vector<stbtt_pack_range> ranges;
    for (const Span& s : kSpans) packed.emplace_back(static_cast<std::size_t>(s.count));
    for (std::size_t i = 0; i < std::size(kSpans); ++i)
        ranges.push_back({kBakePixels, kSpans[i].first, nullptr, kSpans[i].count, packed[i].data(), 0, 0});
    stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pc);
    for (std::size_t i = 0; i < std::size(kSpans); ++i)
        for (int k = 0; k < kSpans[i].count; ++k) {
            const stbtt_packedchar& pcg = packed[i][static_cast<std::size_t>(k)];
            if (pcg.xadvance == 0.0f && pcg.x1 == pcg.x0) continue;
            Glyph g;
            g.x0 = pcg.x0;
            g.y0 = pcg.y0;
            g.x1 = pcg.x1;
            g.y1 = pcg.y1;
            g.xoff = pcg.xoff;
            g.yoff = pcg.yoff + f.ascent;  // from the line top
            g.advance = pcg.xadvance;
            glyphs[static_cast<char32_t>(kSpans[i].first + k)] = g;
        }
    f.setGlyphs(std::move(glyphs), tex);
}

Result<std::shared_ptr<Font>> loadTrueType(const std::string& name, const std::string& path) {
    auto file = readTrueType(path);
    if (!file) return Error{file.error()};
    auto data = std::make_shared<std::vector<unsigned char>>(std::move(file.value()));
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data->data(), stbtt_GetFontOffsetForIndex(data->data(), 0)))
        return Error{path + ": not a readable TrueType font"};
    auto f = std::make_shared<Font>();
    f->name = name;
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    f->ascent = static_cast<float>(ascent) * scale;
    f->lineHeight = static_cast<float>(ascent - descent + gap) * scale;
    // The file stays in memory until the first glyph is asked for, then goes.
    f->setBuilder([data](Font& font) { packTrueType(font, *data); });
    return f;
}

// Decodes one UTF-8 code point from a glyph table key.
char32_t firstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    int n = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : 1;
    char32_t cp = c & (0x3F >> n);
    for (int i = 1; i <= n && i < static_cast<int>(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0x3F);
    return cp;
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
