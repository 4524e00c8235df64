// A minimal TrueType font file from polygon outlines: the tables stb_truetype (and so the GUI and
// the 3D texts) read, nothing more. Outlines are straight segments between on-curve points.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf::assetgen {

struct FontPoint {
    int x, y;  // font units, y up, the baseline at 0
};

// One closed outline. Fills are turned clockwise and holes anticlockwise when written, so the
// non-zero rule lets fills overlap and holes cut through them, whichever way they were listed.
struct Contour {
    std::vector<FontPoint> points;
    bool hole = false;
};

struct FontGlyph {
    char32_t code;  // 0 for the missing-glyph glyph (always written first)
    int advance;
    std::vector<Contour> contours;
};

struct FontMetrics {
    int unitsPerEm = 1000;
    int ascent = 800;
    int descent = -200;
};

// The font's bytes; the glyphs are written in the order given, after the missing glyph, and
// mapped from their code points through a format 4 character map.
std::vector<unsigned char> writeTrueType(const FontMetrics& metrics, const std::vector<FontGlyph>& glyphs);

}  // namespace pf::assetgen
