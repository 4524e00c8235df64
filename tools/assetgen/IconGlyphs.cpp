#include "IconGlyphs.h"

#include <cmath>

namespace pf::assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kAdvance = 1000;

FontPoint at(double x, double y) { return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; }

// Points along a circle of radius r from angle a0 to a1 in degrees (anticlockwise when a1 > a0),
// about one every 6 degrees: smooth at any size the GUI draws.
void arcTo(std::vector<FontPoint>& out, double cx, double cy, double r, double a0, double a1) {
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 6.0)));
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
        out.push_back(at(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
}

Contour circle(double cx, double cy, double r, bool hole = false) {
    Contour c{{}, hole};
    arcTo(c.points, cx, cy, r, 0.0, 360.0 - 6.0);
    return c;
}

Contour ellipse(double cx, double cy, double rx, double ry, double tiltDegrees) {
    Contour c;
    const double t = tiltDegrees * kPi / 180.0;
    for (int i = 0; i < 60; ++i) {
        const double a = 2.0 * kPi * i / 60.0;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        c.points.push_back(at(cx + x * std::cos(t) - y * std::sin(t), cy + x * std::sin(t) + y * std::cos(t)));
    }
    return c;
}

Contour polygon(std::vector<FontPoint> points, bool hole = false) { return {std::move(points), hole}; }

Contour rect(double x0, double y0, double x1, double y1) {
    return polygon({at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)});
}

Contour roundedRect(double x0, double y0, double x1, double y1, double r) {
    Contour c;
    arcTo(c.points, x1 - r, y0 + r, r, -90.0, 0.0);
    arcTo(c.points, x1 - r, y1 - r, r, 0.0, 90.0);
    arcTo(c.points, x0 + r, y1 - r, r, 90.0, 180.0);
    arcTo(c.points, x0 + r, y0 + r, r, 180.0, 270.0);
    return c;
}

// A band between radii r0 < r1 from angle a0 to a1 (a1 > a0).
Contour ringSector(double cx, double cy, double r0, double r1, double a0, double a1) {
    Contour c;
    arcTo(c.points, cx, cy, r1, a0, a1);
    arcTo(c.points, cx, cy, r0, a1, a0);
    return c;
}

// The head of an arrow that runs along a ring: its base across the band at angle a, its tip
// further round the ring in the direction dir (+1 anticlockwise, -1 clockwise).
Contour ringArrowHead(double cx, double cy, double r0, double r1, double a, int dir) {
    const double mid = (r0 + r1) / 2.0, half = (r1 - r0) / 2.0 + 60.0;
    const double rad = a * kPi / 180.0;
    const double tip = rad + dir * 1.4 * half / mid;
    return polygon({at(cx + (mid - half) * std::cos(rad), cy + (mid - half) * std::sin(rad)),
                    at(cx + (mid + half) * std::cos(rad), cy + (mid + half) * std::sin(rad)),
                    at(cx + mid * std::cos(tip), cy + mid * std::sin(tip))});
}

// A padlock: a body from y0 to y1 over x0..x1 with a shackle on top (outer radius r1, inner r0),
// optionally with a keyhole cut through the body.
void padlock(std::vector<Contour>& out, double x0, double y0, double x1, double y1, double r0, double r1,
             bool keyhole) {
    const double cx = (x0 + x1) / 2.0, legTop = y1 + (r1 - r0);
    Contour shackle;
    const double legBottom = y1 - 40.0;  // sunk into the body, so the two read as one
    shackle.points.push_back(at(cx - r1, legBottom));
    arcTo(shackle.points, cx, legTop, r1, 180.0, 0.0);
    shackle.points.push_back(at(cx + r1, legBottom));
    shackle.points.push_back(at(cx + r0, legBottom));
    arcTo(shackle.points, cx, legTop, r0, 0.0, 180.0);
    shackle.points.push_back(at(cx - r0, legBottom));
    out.push_back(std::move(shackle));
    out.push_back(roundedRect(x0, y0, x1, y1, (x1 - x0) * 0.1));
    if (!keyhole) return;
    // A round hole over a slot, as one outline: two overlapping holes would fill again.
    const double r = (y1 - y0) * 0.17, slot = r * 0.45, hy = y0 + (y1 - y0) * 0.6;
    const double d = std::asin(slot / r) * 180.0 / kPi;
    Contour hole{{}, true};
    arcTo(hole.points, cx, hy, r, -90.0 + d, 270.0 - d);
    hole.points.push_back(at(cx - slot, y0 + (y1 - y0) * 0.2));
    hole.points.push_back(at(cx + slot, y0 + (y1 - y0) * 0.2));
    out.push_back(std::move(hole));
}

FontGlyph star() {
    Contour c;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 420.0 : 420.0 * 0.4;
        const double a = (90.0 + 36.0 * i) * kPi / 180.0;
        c.points.push_back(at(500.0 + r * std::cos(a), 270.0 + r * std::sin(a)));
    }
    return {U'*', kAdvance, {c}};
}

// Two beamed notes.
FontGlyph music() {
    return {U'M',
            kAdvance,
            {ellipse(255.0, 20.0, 135.0, 95.0, 20.0), ellipse(675.0, 80.0, 135.0, 95.0, 20.0),
             rect(330.0, 20.0, 395.0, 600.0), rect(750.0, 80.0, 815.0, 660.0),
             polygon({at(330.0, 540.0), at(815.0, 600.0), at(815.0, 720.0), at(330.0, 660.0)})}};
}

// A speaker sending out two waves.
FontGlyph sound() {
    return {U'S',
            kAdvance,
            {polygon({at(100.0, 180.0), at(270.0, 180.0), at(480.0, -30.0), at(480.0, 630.0), at(270.0, 420.0),
                      at(100.0, 420.0)}),
             ringSector(470.0, 300.0, 150.0, 225.0, -45.0, 45.0), ringSector(470.0, 300.0, 295.0, 370.0, -50.0, 50.0)}};
}

// Two arrows turning round a padlock.
FontGlyph rotationLock() {
    FontGlyph g{U'R', kAdvance, {}};
    constexpr double cx = 500.0, cy = 300.0, r0 = 290.0, r1 = 350.0;
    for (double start : {105.0, 285.0}) {
        g.contours.push_back(ringSector(cx, cy, r0, r1, start, start + 125.0));
        g.contours.push_back(ringArrowHead(cx, cy, r0, r1, start + 125.0, +1));
    }
    padlock(g.contours, 350.0, 110.0, 650.0, 300.0, 60.0, 115.0, false);
    return g;
}

FontGlyph pauseBars() { return {U'^', kAdvance, {rect(240.0, -60.0, 420.0, 660.0), rect(580.0, -60.0, 760.0, 660.0)}}; }

// A ring arrow that turns clockwise back to where it began.
FontGlyph restart() {
    constexpr double cx = 500.0, cy = 290.0, r0 = 250.0, r1 = 360.0;
    return {U'e', kAdvance, {ringSector(cx, cy, r0, r1, 90.0, 385.0), ringArrowHead(cx, cy, r0, r1, 90.0, -1)}};
}

// A die showing five: the pips are holes.
FontGlyph die() {
    FontGlyph g{U'?', kAdvance, {roundedRect(140.0, -60.0, 860.0, 660.0, 120.0)}};
    for (auto [x, y] : {std::pair{500.0, 300.0}, {300.0, 100.0}, {700.0, 100.0}, {300.0, 500.0}, {700.0, 500.0}})
        g.contours.push_back(circle(x, y, 70.0, true));
    return g;
}

FontGlyph arrow(char32_t code, int dir) {
    auto x = [dir](double v) { return dir > 0 ? v : 1000.0 - v; };
    return {code, kAdvance, {polygon({at(x(760.0), 300.0), at(x(260.0), 680.0), at(x(260.0), -80.0)})}};
}

FontGlyph lock() {
    FontGlyph g{U'X', kAdvance, {}};
    padlock(g.contours, 190.0, -90.0, 810.0, 350.0, 145.0, 235.0, true);
    return g;
}

}  // namespace

std::vector<FontGlyph> iconFontGlyphs() {
    return {{U' ', 400, {}}, star(), music(), sound(), rotationLock(), pauseBars(), restart(), die(),
            arrow(U'<', -1), arrow(U'>', +1), lock()};
}

}  // namespace pf::assetgen
