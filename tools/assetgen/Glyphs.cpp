#include "Glyphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pf::assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Vec {
    float x, y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float length(Vec a) { return std::sqrt(dot(a, a)); }

float segmentDistance(Vec p, Vec a, Vec b) {
    const Vec ab = b - a;
    const float h = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0f, 1.0f);
    return length(p - (a + ab * h));
}

// A stroke is a centre line of points with round ends and joins, drawn at a given half-width.
using Path = std::vector<Vec>;

float pathDistance(Vec p, const Path& path) {
    float d = std::numeric_limits<float>::max();
    for (std::size_t i = 1; i < path.size(); ++i) {
        d = std::min(d, segmentDistance(p, path[i - 1], path[i]));
    }
    return d;
}

// Elliptical arc from `from` to `to` degrees, counter-clockwise as seen on screen (y up).
Path arc(Vec centre, float rx, float ry, float from, float to) {
    Path out;
    const int steps = std::max(8, static_cast<int>(std::fabs(to - from) / 4.0f));
    for (int i = 0; i <= steps; ++i) {
        const float a = (from + (to - from) * static_cast<float>(i) / steps) * kPi / 180.0f;
        out.push_back({centre.x + rx * std::cos(a), centre.y - ry * std::sin(a)});
    }
    return out;
}

Path quadratic(Vec a, Vec control, Vec b) {
    Path out;
    for (int i = 0; i <= 32; ++i) {
        const float t = static_cast<float>(i) / 32.0f;
        const float u = 1.0f - t;
        out.push_back(a * (u * u) + control * (2.0f * u * t) + b * (t * t));
    }
    return out;
}

Path join(Path a, const Path& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Digits and signs share one stroke weight, like a hand lettered counter.
constexpr float kStroke = 5.5f;

using Strokes = std::vector<Path>;

// `shift` moves the drawing right within the advance.
GlyphShape stroked(char code, int advance, Strokes strokes, float shift = 0.0f) {
    for (Path& path : strokes) {
        for (Vec& v : path) v.x += shift;
    }
    return {code, advance, [strokes = std::move(strokes)](float x, float y) {
                float d = std::numeric_limits<float>::max();
                for (const Path& path : strokes) d = std::min(d, pathDistance({x, y}, path));
                return d - kStroke;
            }};
}

// Digit box: x from 6 to 38 (stroke centres), cap top 34, baseline 94 (centres, so the ink
// spans 28..100 with the stroke).
constexpr float kL = 6.0f, kR = 38.0f, kT = 34.0f, kB = 94.0f;
constexpr int kDigitAdvance = 56;  // tabular, so a changing count does not shift its neighbours

std::vector<GlyphShape> digits() {
    const float c = (kL + kR) / 2.0f;
    // The strokes span x = 0.5..43.5; this centres them in the advance.
    const float shift = (kDigitAdvance - 44.0f) / 2.0f;
    std::vector<GlyphShape> out;
    out.push_back(
        stroked('0', kDigitAdvance, {arc({c, 64.0f}, 16.0f, 30.0f, 0.0f, 360.0f)}, shift));
    out.push_back(stroked('1', kDigitAdvance,
                          {{{12.0f, 44.0f}, {24.0f, kT}, {24.0f, kB}}, {{12.0f, kB}, {35.0f, kB}}},
                          shift));
    out.push_back(stroked('2', kDigitAdvance,
                          {join(arc({c, 50.0f}, 16.0f, 16.0f, 160.0f, -40.0f),
                                {{kL, kB}, {kR + 1.0f, kB}})}, shift));
    out.push_back(stroked('3', kDigitAdvance,
                          {arc({21.0f, 49.0f}, 15.0f, 15.0f, 150.0f, -90.0f),
                           arc({21.0f, 79.0f}, 16.0f, 15.0f, 90.0f, -150.0f)}, shift));
    out.push_back(stroked('4', kDigitAdvance,
                          {{{30.0f, kB}, {30.0f, kT}, {kL, 76.0f}, {kR + 2.0f, 76.0f}}}, shift));
    out.push_back(stroked('5', kDigitAdvance,
                          {join({{kR, kT}, {kL + 2.0f, kT}, {kL, 61.0f}},
                                arc({21.0f, 76.0f}, 17.0f, 18.0f, 130.0f, -140.0f))}, shift));
    out.push_back(stroked('6', kDigitAdvance,
                          {arc({c, 76.0f}, 17.0f, 18.0f, 0.0f, 360.0f),
                           quadratic({34.0f, 36.0f}, {6.0f, 38.0f}, {5.0f, 76.0f})}, shift));
    out.push_back(stroked('7', kDigitAdvance, {{{kL, kT}, {kR, kT}, {16.0f, kB}}}, shift));
    out.push_back(stroked('8', kDigitAdvance,
                          {arc({c, 48.0f}, 14.0f, 14.0f, 0.0f, 360.0f),
                           arc({c, 79.0f}, 16.0f, 15.0f, 0.0f, 360.0f)}, shift));
    out.push_back(stroked('9', kDigitAdvance,
                          {arc({c, 52.0f}, 17.0f, 18.0f, 0.0f, 360.0f),
                           quadratic({39.0f, 52.0f}, {39.0f, kB}, {10.0f, kB})}, shift));
    return out;
}

// The bomb: a round body resting on the baseline, a cap turned up and to the right, a curling
// fuse and a star-shaped spark. Thin transparent gaps (cap seam, glint, fuse to spark) keep the
// parts readable when the whole glyph is tinted one colour.
GlyphShape bomb() {
    const Vec centre{42.0f, 70.0f};
    const float radius = 30.0f;
    const Vec up{0.7071f, -0.7071f};  // the cap's axis
    const Vec across{0.7071f, 0.7071f};
    const Vec capCentre = centre + up * (radius + 7.5f);
    const Vec fuseStart = centre + up * (radius + 13.0f);
    const Vec fuseControl{fuseStart.x + 12.0f, fuseStart.y};
    const Vec fuseEnd{fuseStart.x + 11.0f, fuseStart.y - 11.0f};
    const Path fuse = quadratic(fuseStart, fuseControl, fuseEnd);
    const Vec tangent = (fuseEnd - fuseControl) * (1.0f / length(fuseEnd - fuseControl));
    const Vec spark = fuseEnd + tangent * 11.0f;
    // A short ray points back at the fuse, the long ones stand clear of it.
    const float towardFuse = std::atan2(-tangent.y, -tangent.x);
    const Path glint = arc(centre, radius * 0.66f, radius * 0.66f, 112.0f, 158.0f);

    return {'B', 104, [=](float x, float y) {
                const Vec p{x, y};
                const float body = length(p - centre) - radius;

                // Cap: a rounded box along the up axis, 24 across and 12 deep, sunk into the
                // body; a transparent seam along the body's rim sets it apart.
                const Vec q = p - capCentre;
                const float u = std::fabs(dot(q, across)) - 10.0f;
                const float v = std::fabs(dot(q, up)) - 6.0f;
                const float cap = length({std::max(u, 0.0f), std::max(v, 0.0f)}) +
                                  std::min(std::max(u, v), 0.0f) - 2.0f;
                const float seam = std::fabs(length(p - centre) - (radius + 2.2f)) - 2.2f;
                const float capCut = std::max(cap, -seam);

                const float fuseD = pathDistance(p, fuse) - 3.4f;

                // Spark: eight rays, long and short in turn, around a small core.
                float sparkD = length(p - spark) - 4.5f;
                for (int k = 0; k < 8; ++k) {
                    const float a = towardFuse + kPi / 4.0f * static_cast<float>(k - 1);
                    const float len = k % 2 == 0 ? 12.0f : 7.0f;
                    const Vec tip = spark + Vec{std::cos(a), std::sin(a)} * len;
                    sparkD = std::min(sparkD, segmentDistance(p, spark, tip) - 2.3f);
                }
                // The fuse stops short of the spark, so the spark reads as a flash.
                const float fuseCut = std::max(fuseD, 14.0f - length(p - spark));

                // Glint: a curved highlight cut into the upper left of the body.
                const float bodyCut = std::max(body, -(pathDistance(p, glint) - 3.6f));

                return std::min({bodyCut, capCut, fuseCut, sparkD});
            }};
}

}  // namespace

std::vector<GlyphShape> bombFontGlyphs() {
    std::vector<GlyphShape> glyphs;
    glyphs.push_back({' ', 36, {}});
    glyphs.push_back(stroked('/', 44, {{{36.0f, 24.0f}, {8.0f, 104.0f}}}));
    for (GlyphShape& d : digits()) glyphs.push_back(std::move(d));
    glyphs.push_back(bomb());
    glyphs.push_back(
        stroked('x', 48, {{{8.0f, 56.0f}, {38.0f, kB}}, {{38.0f, 56.0f}, {8.0f, kB}}}));
    return glyphs;
}

}  // namespace pf::assetgen
