// gen_icon OUTDIR NAME: draws the application icon and writes it in the freedesktop icon-theme
// layout: OUTDIR/hicolor/{64x64,128x128,256x256}/apps/NAME.png and
// OUTDIR/hicolor/scalable/apps/NAME.svg.
//
// One list of flat shapes on a 256-unit square is the icon: the SVG writes the shapes as they
// are, and the PNGs fill them with 4x4 samples a pixel, so the two forms cannot drift apart.
// A felt board, a white and a black piece, and the blast that sends them flying.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Side of the square the shapes are drawn on; writePng divides it by the image size to turn pixels
// into drawing units. The coordinates in icon() and the numbers in the SVG header assume 256 too,
// so all three must change together.
constexpr double kUnits = 256.0;

struct Colour {
    unsigned char r, g, b;
    std::string hex() const {
        // Exactly '#', six digits and the terminating null. The 02 in the format keeps a leading
        // zero, without which a channel below 16 would shorten the string.
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
        return buf;
    }
};

struct Point {
    double x, y;
};

// One record for all three kinds, with kind deciding which fields count. The helpers below fill it
// by position, so the order of the fields matters.
struct Shape {
    enum Kind { RoundRect, Circle, Polygon } kind;
    Colour fill;
    // RoundRect: x, y, w, h, r; Circle: cx, cy, r.
    double a = 0, b = 0, c = 0, d = 0, r = 0;
    std::vector<Point> points;  // Polygon

    // Takes a point in drawing units, with y growing downwards. Points exactly on the edge of a
    // rectangle or circle count as inside.
    bool contains(double x, double y) const {
        switch (kind) {
            case RoundRect: {
                const double hx = c / 2, hy = d / 2;
                const double dx = std::abs(x - (a + hx)), dy = std::abs(y - (b + hy));
                if (dx > hx || dy > hy) return false;
                // How far the point lies beyond the centre of the nearest corner arc, or zero
                // along the straight sides. On the board (half side 116, radius 44) a point 110
                // off centre both ways gives 38 and 38; 2888 exceeds 1936, so the corner is cut
                // there.
                const double ex = std::max(dx - (hx - r), 0.0), ey = std::max(dy - (hy - r), 0.0);
                return ex * ex + ey * ey <= r * r;
            }
            case Circle:
                return (x - a) * (x - a) + (y - b) * (y - b) <= r * r;
            case Polygon: {
                bool in = false;
                // j starts at the last point, so the edge that closes the polygon is tested as
                // well.
                for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const Point& p = points[i];
                    const Point& q = points[j];
                    // Even-odd rule: each edge crossed to the right of the point flips the answer.
                    // Comparing both ends with the same strict test skips horizontal edges, which
                    // also keeps the divisor from being zero.
                    if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) in = !in;
                }
                return in;
            }
        }
        return false;
    }

    std::string svg() const {
        char buf[160];
        switch (kind) {
            case RoundRect:
                std::snprintf(buf, sizeof buf, R"(<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>)", a,
                              b, c, d, r, fill.hex().c_str());
                return buf;
            case Circle:
                std::snprintf(buf, sizeof buf, R"(<circle cx="%g" cy="%g" r="%g" fill="%s"/>)", a, b, r,
                              fill.hex().c_str());
                return buf;
            case Polygon: {
                // Built in a string because its length grows with the number of points; buf holds
                // just one pair at a time, rounded to a tenth of a unit.
                std::string pts;
                for (const Point& p : points) {
                    std::snprintf(buf, sizeof buf, "%s%.1f,%.1f", pts.empty() ? "" : " ", p.x, p.y);
                    pts += buf;
                }
                return R"(<polygon points=")" + pts + R"(" fill=")" + fill.hex() + R"("/>)";
            }
        }
        return {};
    }
};

Shape roundRect(double x, double y, double w, double h, double r, Colour c) {
    return {Shape::RoundRect, c, x, y, w, h, r, {}};
}
Shape circle(double cx, double cy, double r, Colour c) { return {Shape::Circle, c, cx, cy, 0, 0, r, {}}; }
// A star of `spikes` points between two radii, its first spike straight up.
Shape star(double cx, double cy, double outer, double inner, int spikes, Colour c) {
    Shape s{Shape::Polygon, c, 0, 0, 0, 0, 0, {}};
    // Even steps land on the outer radius and odd ones on the inner. The quarter turn back makes
    // step 0 point up, as y grows downwards: the flame star, centred on (196, 60) with radius 46,
    // starts at (196, 14).
    for (int i = 0; i < 2 * spikes; ++i) {
        const double angle = M_PI * i / spikes - M_PI / 2;
        const double rad = i % 2 == 0 ? outer : inner;
        s.points.push_back({cx + rad * std::cos(angle), cy + rad * std::sin(angle)});
    }
    return s;
}

// Order is depth: later shapes cover earlier ones, both in the SVG and in writePng. Each rim is a
// circle of radius 50 under one of 42, which leaves a ring 8 units wide.
std::vector<Shape> icon() {
    const Colour felt{0x2e, 0x7d, 0x6b}, feltDark{0x25, 0x66, 0x57}, ink{0x1c, 0x1c, 0x1c},
        paper{0xf4, 0xf1, 0xea}, flame{0xff, 0x8c, 0x1a}, spark{0xff, 0xd6, 0x3a};
    std::vector<Shape> s;
    s.push_back(roundRect(12, 12, 232, 232, 44, felt));
    // Two darker squares of the board's checker grid.
    s.push_back(roundRect(44, 128, 84, 84, 10, feltDark));
    s.push_back(roundRect(128, 44, 84, 84, 10, feltDark));
    // The white piece with its dark rim, the black piece with its light rim.
    s.push_back(circle(92, 164, 50, ink));
    s.push_back(circle(92, 164, 42, paper));
    s.push_back(circle(158, 122, 50, paper));
    s.push_back(circle(158, 122, 42, ink));
    // Its spikes reach x = 242 and y = 14, just within the board, which spans 12 to 244.
    s.push_back(star(196, 60, 46, 20, 8, flame));
    s.push_back(star(196, 60, 24, 11, 8, spark));
    return s;
}

bool writePng(const std::vector<Shape>& shapes, int size, const std::filesystem::path& path) {
    constexpr int kSamples = 4;
    // Starts as transparent black, which is what pixels touched by no shape keep.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const double scale = kUnits / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Straight alpha: the colour of each sample is its topmost shape.
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4x4 grid within the pixel. At size 64 a
                    // pixel spans 4 units, so the first sample is at 0.5 and the last of the row
                    // at 255.5.
                    const double x = (px + (sx + 0.5) / kSamples) * scale;
                    const double y = (py + (sy + 0.5) / kSamples) * scale;
                    // Searched from the back of the list, and stopped at the first hit, so that a
                    // sample takes one colour only.
                    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
                        if (!it->contains(x, y)) continue;
                        r += it->fill.r;
                        g += it->fill.g;
                        b += it->fill.b;
                        covered += 1;
                        break;
                    }
                }
            }
            unsigned char* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            // Dividing by the covered samples, not by all 16, keeps edge colours from darkening;
            // coverage goes into alpha alone. With 4 of 16 covered the colour is undimmed and
            // alpha is 64. The test also avoids dividing by zero.
            if (covered > 0) {
                out[0] = static_cast<unsigned char>(std::lround(r / covered));
                out[1] = static_cast<unsigned char>(std::lround(g / covered));
                out[2] = static_cast<unsigned char>(std::lround(b / covered));
                out[3] = static_cast<unsigned char>(std::lround(255.0 * covered / (kSamples * kSamples)));
            }
        }
    }
    std::filesystem::create_directories(path.parent_path());
    return stbi_write_png(path.string().c_str(), size, size, 4, rgba.data(), size * 4) != 0;
}

bool writeSvg(const std::vector<Shape>& shapes, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as plain newlines on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" << '\n';
    for (const Shape& s : shapes) out << "  " << s.svg() << '\n';
    out << "</svg>\n";
    return static_cast<bool>(out);
}

}  // namespace

// Returns 2 for wrong usage and 1 at the first icon that fails to write; files already written
// stay in place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_icon OUTDIR NAME\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "hicolor";
    const std::string name = argv[2];
    const auto shapes = icon();
    for (int size : {64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        if (!writePng(shapes, size, root / dir / "apps" / (name + ".png"))) {
            std::fprintf(stderr, "gen_icon: cannot write the %s icon\n", dir.c_str());
            return 1;
        }
    }
    if (!writeSvg(shapes, root / "scalable" / "apps" / (name + ".svg"))) {
        std::fprintf(stderr, "gen_icon: cannot write the SVG icon\n");
        return 1;
    }
    return 0;
}
