// gen_bombfont OUTDIR: draws the bomb counter's image font and writes bombfont.png (RGBA: white,
// coverage in alpha, so a material colour tints it) and bombfont.json (the glyph metrics).
//
// bombfont.json, all values in pixels of the PNG:
//   {"lineHeight": 128, "base": 100, "size": [w, h],
//    "glyphs": {"B": {"x", "y", "w", "h", "xoff", "yoff", "advance"}, ...}}
// x, y, w, h: the glyph's rectangle in the image, y from the top row. xoff: from the pen to the
// rectangle's left edge; yoff: from the top of the line to its top edge (the baseline is at
// `base`). advance: how far the pen moves. The space has w = h = 0. Every rectangle keeps a
// transparent border of at least one pixel, so bilinear sampling never picks up a neighbour.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Glyphs.h"
#include "OutDir.h"

namespace {

using pf::assetgen::GlyphShape;

struct Bitmap {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> alpha;
};

struct Placed {
    char code = ' ';
    int advance = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int xoff = 0, yoff = 0;
    Bitmap bitmap;
};

// Coverage from the distance at the pixel centre: one pixel of ramp gives clean anti-aliasing
// for shapes whose curves are much larger than a pixel.
Bitmap rasterise(const GlyphShape& g, int& left, int& top) {
    constexpr int kPad = 1;
    const int width = g.advance + 64;
    const int height = pf::assetgen::kFontLineHeight + 32;
    const int originX = 32;
    const int originY = 16;
    std::vector<unsigned char> canvas(static_cast<std::size_t>(width) * height, 0);
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const float d = g.distance(static_cast<float>(px - originX) + 0.5f,
                                       static_cast<float>(py - originY) + 0.5f);
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            const auto a = static_cast<unsigned char>(std::lround(coverage * 255.0f));
            if (a == 0) continue;
            canvas[static_cast<std::size_t>(py) * width + px] = a;
            x0 = std::min(x0, px);
            y0 = std::min(y0, py);
            x1 = std::max(x1, px);
            y1 = std::max(y1, py);
        }
    }
    Bitmap out;
    if (x1 < 0) return out;
    x0 -= kPad;
    y0 -= kPad;
    x1 += kPad;
    y1 += kPad;
    out.w = x1 - x0 + 1;
    out.h = y1 - y0 + 1;
    out.alpha.assign(static_cast<std::size_t>(out.w) * out.h, 0);
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            out.alpha[static_cast<std::size_t>(y) * out.w + x] =
                canvas[static_cast<std::size_t>(y + y0) * width + (x + x0)];
        }
    }
    left = x0 - originX;
    top = y0 - originY;
    return out;
}

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

std::string jsonKey(char c) {
    if (c == '"' || c == '\\') return std::string("\"\\") + c + "\"";
    return std::string("\"") + c + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir;
    if (const int status = pf::assetgen::prepareOutDir(argc, argv, "gen_bombfont", dir)) return status;

    std::vector<Placed> placed;
    for (const GlyphShape& g : pf::assetgen::bombFontGlyphs()) {
        Placed p;
        p.code = g.code;
        p.advance = g.advance;
        if (g.distance) p.bitmap = rasterise(g, p.xoff, p.yoff);
        p.w = p.bitmap.w;
        p.h = p.bitmap.h;
        placed.push_back(std::move(p));
    }

    // Shelf packing in a fixed-width sheet; glyphs are few, so order of input is good enough.
    constexpr int kSheetWidth = 512;
    constexpr int kGap = 2;
    int penX = kGap, penY = kGap, shelf = 0;
    for (Placed& p : placed) {
        if (p.w == 0) continue;
        if (penX + p.w + kGap > kSheetWidth) {
            penX = kGap;
            penY += shelf + kGap;
            shelf = 0;
        }
        p.x = penX;
        p.y = penY;
        penX += p.w + kGap;
        shelf = std::max(shelf, p.h);
    }
    const int sheetHeight = nextPowerOfTwo(penY + shelf + kGap);

    std::vector<unsigned char> rgba(static_cast<std::size_t>(kSheetWidth) * sheetHeight * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Placed& p : placed) {
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                const std::size_t at =
                    (static_cast<std::size_t>(p.y + y) * kSheetWidth + (p.x + x)) * 4 + 3;
                rgba[at] = p.bitmap.alpha[static_cast<std::size_t>(y) * p.w + x];
            }
        }
    }
    const std::string png = (dir / "bombfont.png").string();
    if (!stbi_write_png(png.c_str(), kSheetWidth, sheetHeight, 4, rgba.data(), kSheetWidth * 4)) {
        std::fprintf(stderr, "gen_bombfont: %s: cannot write the image\n", png.c_str());
        return 1;
    }

    const auto jsonPath = dir / "bombfont.json";
    std::ofstream json(jsonPath, std::ios::trunc);
    json << "{\n  \"lineHeight\": " << pf::assetgen::kFontLineHeight
         << ",\n  \"base\": " << pf::assetgen::kFontBase << ",\n  \"size\": [" << kSheetWidth
         << ", " << sheetHeight << "],\n  \"glyphs\": {\n";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        json << "    " << jsonKey(p.code) << ": {\"x\": " << p.x << ", \"y\": " << p.y
             << ", \"w\": " << p.w << ", \"h\": " << p.h << ", \"xoff\": " << p.xoff
             << ", \"yoff\": " << p.yoff << ", \"advance\": " << p.advance << "}"
             << (i + 1 < placed.size() ? ",\n" : "\n");
    }
    json << "  }\n}\n";
    json.close();
    if (!json) {
        std::fprintf(stderr, "gen_bombfont: %s: cannot write\n", jsonPath.c_str());
        return 1;
    }
    return 0;
}
