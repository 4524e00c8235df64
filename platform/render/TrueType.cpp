/*
 * Proves that a TrueType font can be drawn by stb_truetype before its bytes are handed on. One
 * Checker walks the file in a fixed order: table directory, a few header fields, the glyph
 * outlines, then the character map. Each stage leaves counts and offsets in members that the next
 * one reads without asking again, so the order matters. The first problem ends the walk and comes
 * back as an Error, which the file reader prefixes with the path. Composite glyphs are followed
 * through their parts, with results remembered per glyph so shared parts are walked once.
 */
#include "platform/render/TrueType.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pf::render {
namespace {

// Glyph outlines larger than this many line heights are taken for damage: their bitmaps would
// not fit any atlas.
constexpr long kMaxGlyphLines = 16;
// Composite glyphs copy other glyphs; deeper or larger copies are damage (or a loop).
constexpr int kMaxCompositeDepth = 16;
// 1 << 20 is 1,048,576 points. Ten parts per level would pass that at the seventh level, long
// before the depth limit.
constexpr long long kMaxGlyphVertices = 1 << 20;

// Big-endian access to the font bytes. The number readers do no bounds check, so a range must have
// passed has(), or lie inside one that did, before it is read.
class Reader {
public:
    // Keeps a reference and no copy: the bytes must outlive the reader.
    explicit Reader(const std::vector<unsigned char>& d) : d_(d) {}
    // Compares by subtraction so that a huge offset plus length cannot wrap round. The first test
    // keeps size - off from going below zero: with 100 bytes, (96, 4) passes and (96, 5) fails.
    bool has(std::uint64_t off, std::uint64_t n) const { return off <= d_.size() && n <= d_.size() - off; }
    std::uint8_t u8(std::size_t o) const { return d_[o]; }
    // High byte first: the bytes 01 02 read as 258 on every machine.
    std::uint16_t u16(std::size_t o) const { return static_cast<std::uint16_t>(d_[o] << 8 | d_[o + 1]); }
    std::int16_t s16(std::size_t o) const { return static_cast<std::int16_t>(u16(o)); }
    std::uint32_t u32(std::size_t o) const { return static_cast<std::uint32_t>(u16(o)) << 16 | u16(o + 2); }

private:
    const std::vector<unsigned char>& d_;
};

// A byte range counted from the start of the file, used for whole tables and for single glyphs
// inside "glyf".
struct Table {
    std::size_t off = 0, len = 0;
};

// The range of a glyph's coordinates as stb_truetype holds them (16 bits), the origin included:
// its line and move vertices carry control points of 0.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Good for one run(): the members are filled stage by stage and not cleared for a second pass.
class Checker {
public:
    explicit Checker(const std::vector<unsigned char>& d) : r_(d) {}

    Status run() {
        // The 12 bytes are the header before the table directory; the tag at 0 and the table count
        // at 4 are read on the strength of this test.
        if (!r_.has(0, 12)) return Error{"too short for a font"};
        const std::uint32_t tag = r_.u32(0);
        if (tag == 0x74746366) return Error{"a font collection (.ttc), expected a single font"};
        if (tag == 0x4F54544F) return Error{"CFF outlines (OpenType), expected TrueType outlines"};
        if (tag != 0x00010000 && tag != 0x74727565 && tag != 0x31000000) return Error{"not a TrueType font"};
        const std::uint16_t numTables = r_.u16(4);
        // Each directory record takes 16 bytes, so 10 tables need bytes 12 to 171. find() reads
        // the records without further checks.
        if (!r_.has(12, 16ull * numTables)) return Error{"the table directory ends past the end of the file"};
        // The minimum lengths cover the fixed fields read later, for example the last two of the
        // 36 bytes of "hhea" at offset 34. A minimum of 0 marks tables whose needed length depends
        // on counts not known yet; they are measured against those counts further down.
        for (auto [name, min, out] : {std::tuple{"cmap", 4, &cmap_}, {"loca", 0, &loca_}, {"head", 54, &head_},
                                      {"glyf", 0, &glyf_}, {"hhea", 36, &hhea_}, {"hmtx", 0, &hmtx_},
                                      {"maxp", 6, &maxp_}})
            if (Status s = find(name, static_cast<std::size_t>(min), *out); !s) return s;
        numGlyphs_ = r_.u16(maxp_.off + 4);
        if (numGlyphs_ == 0) return Error{"\"maxp\": no glyphs"};
        if (r_.u16(head_.off + 18) == 0) return Error{"\"head\": units per em of 0"};
        // 0 means 16-bit entries in "loca", 1 means 32-bit ones; checkGlyphs() sizes its reads by
        // it.
        locaLong_ = r_.u16(head_.off + 50);
        if (locaLong_ > 1) return Error{"\"head\": unknown glyph location format"};
        // Descent is normally negative, so the difference is the line height: 800 and -200 give
        // 1000 units. It must be positive because the limit on glyph boxes is a multiple of it,
        // here 16,000 units.
        lineUnits_ = static_cast<long>(r_.s16(hhea_.off + 4)) - r_.s16(hhea_.off + 6);
        if (lineUnits_ <= 0) return Error{"\"hhea\": ascent not above descent"};
        const std::uint16_t longMetrics = r_.u16(hhea_.off + 34);
        if (longMetrics == 0) return Error{"\"hhea\": no horizontal metrics"};
        // The first longMetrics glyphs take 4 bytes each and the remaining ones 2. With 100 glyphs
        // and 60 long metrics that is 240 + 80 = 320 bytes.
        const std::uint64_t metricsNeed =
            4ull * longMetrics + (numGlyphs_ > longMetrics ? 2ull * (numGlyphs_ - longMetrics) : 0);
        if (hmtx_.len < metricsNeed) return Error{"\"hmtx\": shorter than its glyphs' metrics"};
        // Needs numGlyphs_, locaLong_ and lineUnits_ from above; the character map is checked
        // afterwards against the same glyph count.
        if (Status s = checkGlyphs(); !s) return s;
        return checkCmap();
    }

private:
    // The first table with this tag, as stb_truetype takes it.
    Status find(const char* tag, std::size_t minLen, Table& out) {
        // Packs the four letters the way u32() reads them, so "cmap" becomes 0x636D6170 and one
        // comparison per record is enough.
        const std::uint32_t want = static_cast<std::uint32_t>(tag[0]) << 24 | static_cast<std::uint32_t>(tag[1]) << 16 |
                                   static_cast<std::uint32_t>(tag[2]) << 8 | static_cast<std::uint32_t>(tag[3]);
        const std::uint16_t n = r_.u16(4);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t rec = 12 + 16 * i;
            if (r_.u32(rec) != want) continue;
            // A record holds tag, checksum, offset and length, four bytes each; the checksum is
            // not looked at.
            out.off = r_.u32(rec + 8);
            out.len = r_.u32(rec + 12);
            // stb_truetype takes an offset of 0 for a missing table.
            if (out.off == 0) break;
            // From here on a read inside the table's length is also inside the file, so later
            // stages compare with len alone.
            if (!r_.has(out.off, out.len)) return Error{"table " + quote(tag) + " ends past the end of the file"};
            if (out.len < minLen) return Error{"table " + quote(tag) + " is too short"};
            return {};
        }
        return Error{"no " + quote(tag) + " table (expected a TrueType font with outlines)"};
    }

    Status checkGlyphs() {
        const std::uint64_t entry = locaLong_ ? 4 : 2;
        // There is one entry more than there are glyphs, because a glyph ends where the next one
        // starts and the last needs an end too.
        if (loca_.len < (numGlyphs_ + 1ull) * entry) return Error{"\"loca\": shorter than its glyphs"};
        glyphs_.resize(numGlyphs_);
        for (std::size_t g = 0; g < numGlyphs_; ++g) {
            // Short entries store half the byte offset: a stored 50 means byte 100. Long entries
            // hold the offset itself.
            auto at = [&](std::size_t i) -> std::uint64_t {
                return locaLong_ ? r_.u32(loca_.off + 4 * i) : 2ull * r_.u16(loca_.off + 2 * i);
            };
            const std::uint64_t a = at(g), b = at(g + 1);
            // Equal offsets are allowed and mean a glyph without an outline, such as a space.
            if (a > b || b > glyf_.len) return Error{"glyph " + std::to_string(g) + ": outside the \"glyf\" table"};
            // All ranges are set before any glyph is walked, since a composite may name a part
            // with a higher number than its own.
            glyphs_[g] = {glyf_.off + static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)};
        }
        state_.assign(numGlyphs_, 0);
        vertices_.assign(numGlyphs_, 0);
        boxes_.assign(numGlyphs_, Box{});
        boxed_.assign(numGlyphs_, 0);
        for (std::size_t g = 0; g < numGlyphs_; ++g)
            if (Status s = checkGlyph(g, 0); !s) return Error{"glyph " + std::to_string(g) + ": " + s.error()};
        return {};
    }

    // Walks a glyph as stb_truetype draws it; composites through their parts.
    Status checkGlyph(std::size_t g, int depth) {
        // Finished glyphs return at once, so a part shared by many composites costs one walk.
        if (state_[g] == 2) return {};
        // Reaching a glyph whose own walk is still open means its parts lead back to it.
        if (state_[g] == 1) return Error{"a composite glyph contains itself"};
        if (depth > kMaxCompositeDepth) return Error{"composite glyphs nest too deeply"};
        const Table t = glyphs_[g];
        // An empty glyph keeps 0 vertices, which lets composites skip its placement test.
        if (t.len == 0) {
            state_[g] = 2;
            return {};
        }
        // The header is the contour count and four box values, 2 bytes each.
        if (t.len < 10) return Error{"shorter than its header"};
        const long x0 = r_.s16(t.off + 2), y0 = r_.s16(t.off + 4), x1 = r_.s16(t.off + 6), y1 = r_.s16(t.off + 8);
        if (x0 > x1 || y0 > y1 || x1 - x0 > kMaxGlyphLines * lineUnits_ || y1 - y0 > kMaxGlyphLines * lineUnits_)
            return Error{"a bounding box that is inverted or far too large"};
        const int contours = r_.s16(t.off);
        // The sign of the count selects the kind: positive is a simple outline, zero draws
        // nothing, negative is a composite and falls through to the loop below.
        if (contours > 0) return checkSimple(g, t, contours);
        if (contours == 0) {
            state_[g] = 2;
            return {};
        }
        // Must be set before the parts are followed, or a loop would only be noticed by the depth
        // limit.
        state_[g] = 1;
        long long total = 0;
        Box box;
        std::size_t p = 10;
        for (bool more = true; more;) {
            // p counts from the start of the glyph; the flags and the part's glyph number take 4
            // bytes.
            if (p + 4 > t.len) return Error{"a composite part ends past the glyph"};
            const std::uint16_t flags = r_.u16(t.off + p);
            const std::uint16_t part = r_.u16(t.off + p + 2);
            p += 4;
            if (!(flags & 2)) return Error{"a composite part placed by points (not supported)"};
            // Bytes of scale data: one value for both axes, one for each axis, or a full 2 x 2
            // matrix. The order of the tests decides when several flags are set, and the reads
            // below use the same order.
            const std::size_t scale = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
            // The offsets take two 16-bit values with flag 1, otherwise two bytes. Flags 1 and 8
            // together need 4 + 2 = 6 bytes.
            const std::size_t need = ((flags & 1) ? 4 : 2) + scale;
            if (p + need > t.len) return Error{"a composite part ends past the glyph"};
            // The part's placement, read as stb_truetype reads it.
            const std::size_t q = t.off + p;
            double e, f, a = 1, b = 0, c = 0, d = 1;
            if (flags & 1) {
                e = r_.s16(q);
                f = r_.s16(q + 2);
            } else {
                // Byte offsets are signed: 0xF6 moves the part by -10.
                e = static_cast<std::int8_t>(r_.u8(q));
                f = static_cast<std::int8_t>(r_.u8(q + 1));
            }
            const std::size_t m = q + ((flags & 1) ? 4 : 2);
            if (flags & 8) {
                // Scales are fixed-point numbers with 14 fraction bits, so 8192 is 0.5 and 16384
                // is 1.
                a = d = r_.s16(m) / 16384.0;
            } else if (flags & 64) {
                a = r_.s16(m) / 16384.0;
                d = r_.s16(m + 2) / 16384.0;
            } else if (flags & 128) {
                a = r_.s16(m) / 16384.0;
                b = r_.s16(m + 2) / 16384.0;
                c = r_.s16(m + 4) / 16384.0;
                d = r_.s16(m + 6) / 16384.0;
            }
            p += need;
            if (part >= numGlyphs_) return Error{"a composite part names a missing glyph"};
            // Has to come before vertices_ and boxOf() are asked about the part: both hold good
            // values only for a glyph that passed its check.
            if (Status s = checkGlyph(part, depth + 1); !s) return s;
            // Counts a part each time it is used, as drawing it copies its points each time.
            total += vertices_[part];
            if (total > kMaxGlyphVertices) return Error{"composite glyphs expand to too many points"};
            if (vertices_[part] > 0) {
                // stb_truetype stores each moved point in 16 bits again, and a point moved past
                // them is undefined behaviour. A linear map of a box has its extremes at the corners.
                const Box in = boxOf(part);
                // The axis length multiplies the whole sum, offset included. With a = d = 0.5, e =
                // 100 and x = 400 the result is 0.5 * (200 + 100) = 150.
                const double sx = std::sqrt(a * a + b * b), sy = std::sqrt(c * c + d * d);
                for (const double x : {in.x0, in.x1})
                    for (const double y : {in.y0, in.y1}) {
                        const double nx = sx * (a * x + c * y + e), ny = sy * (b * x + d * y + f);
                        if (!(nx > -32768.0 && nx < 32767.0 && ny > -32768.0 && ny < 32767.0))
                            return Error{"a composite part moved outside the 16-bit coordinates"};
                        box = {std::min(box.x0, nx), std::min(box.y0, ny), std::max(box.x1, nx), std::max(box.y1, ny)};
                    }
            }
            // The last part has this flag clear, which ends the loop.
            more = flags & 32;
        }
        boxes_[g] = box;
        // Marks the box as made, so boxOf() never tries to read a composite as a simple outline.
        boxed_[g] = 1;
        vertices_[g] = total;
        state_[g] = 2;
        return {};
    }

    // Reads a simple glyph's contour ends and point flags and where its x and y coordinates
    // start, checking that all of them lie inside the glyph; the flags go into flags_ only when
    // asked (runs of a repeated flag are sized at once); also the last point's flag and the first
    // point of the last contour.
    Status readPoints(const Table& t, int contours, bool keepFlags, std::size_t& xs, std::size_t& ys,
                      std::uint8_t& lastFlag, std::size_t& lastStart) {
        // The contour ends, 2 bytes each, follow the 10-byte header; after them comes the 2-byte
        // length of the instructions.
        std::size_t p = 10 + 2 * static_cast<std::size_t>(contours);
        if (p + 2 > t.len) return Error{"its contour ends run past the glyph"};
        long last = -1;
        lastStart = 0;
        for (int c = 0; c < contours; ++c) {
            const long end = r_.u16(t.off + 10 + 2 * static_cast<std::size_t>(c));
            // Strictly rising ends give every contour at least one point and make the last end the
            // highest point number.
            if (end <= last) return Error{"contour ends out of order"};
            lastStart = static_cast<std::size_t>(last + 1);
            last = end;
        }
        const std::size_t n = static_cast<std::size_t>(last) + 1;
        // Skips the instructions. A length that leaves the glyph is caught by the first flag read,
        // since there is at least one point.
        p += 2 + r_.u16(t.off + p);
        if (keepFlags) flags_.resize(n);
        std::size_t xBytes = 0, yBytes = 0;
        for (std::size_t i = 0; i < n;) {
            if (p >= t.len) return Error{"its point flags run past the glyph"};
            const std::uint8_t f = r_.u8(t.off + p++);
            std::size_t repeat = 0;
            // Flag 8 says that the next byte holds how many more points share this flag: a 5 there
            // makes a run of 6.
            if (f & 8) {
                if (p >= t.len) return Error{"its point flags run past the glyph"};
                repeat = r_.u8(t.off + p++);
            }
            // A run longer than the points left is cut, which also keeps the fill inside flags_.
            const std::size_t points = std::min(repeat + 1, n - i);
            // A coordinate step takes 1 byte when short, none when it repeats the previous value,
            // otherwise 2. Ten points with short x steps thus add 10 bytes.
            xBytes += points * ((f & 2) ? 1 : (f & 16) ? 0 : 2);
            yBytes += points * ((f & 4) ? 1 : (f & 32) ? 0 : 2);
            if (keepFlags) std::fill_n(flags_.begin() + static_cast<std::ptrdiff_t>(i), points, f);
            i += points;
            lastFlag = f;
        }
        // The x steps start right after the flags and the y steps right after the x steps, so the
        // two byte counts are enough to bound both.
        xs = p;
        ys = p + xBytes;
        if (ys + yBytes > t.len) return Error{"its point coordinates run past the glyph"};
        return {};
    }

    // Sums of at most 65,536 16-bit steps stay inside 32 bits, so a simple glyph's coordinates
    // need walking only for the range a composite moves them through (boxOf).
    Status checkSimple(std::size_t g, const Table& t, int contours) {
        std::size_t xs = 0, ys = 0, lastStart = 0;
        std::uint8_t lastFlag = 0;
        if (Status s = readPoints(t, contours, false, xs, ys, lastFlag, lastStart); !s) return s;
        // The last contour end plus one is the point count; readPoints() has just shown that this
        // field lies in the glyph.
        const std::size_t n = static_cast<std::size_t>(r_.u16(t.off + 10 + 2 * static_cast<std::size_t>(contours - 1))) + 1;
        // A contour opening on an off-curve last point makes stb_truetype read one point too far.
        if (!(lastFlag & 1) && lastStart == n - 1) return Error{"a last contour of one off-curve point"};
        // An upper count, with two extra vertices for each contour: 4 points in one contour count
        // as 6. Composites add these up.
        vertices_[g] = static_cast<long long>(n) + 2 * contours;
        state_[g] = 2;
        return {};
    }

    // The range of a checked glyph's coordinates as stb_truetype sums them (32 bits) and keeps
    // them (16 bits); a composite's is made when it is checked.
    const Box& boxOf(std::size_t g) {
        // Made on first use and kept. Call it only for a glyph that passed its check and has
        // vertices; for others the contour count read below would not describe a simple outline.
        if (boxed_[g]) return boxes_[g];
        boxed_[g] = 1;
        const Table t = glyphs_[g];
        std::size_t xs = 0, ys = 0, lastStart = 0;
        std::uint8_t lastFlag = 0;
        if (!readPoints(t, r_.s16(t.off), true, xs, ys, lastFlag, lastStart)) return boxes_[g];  // checked: cannot fail
        Box box;
        // Sums one axis from its first step at q. sameBit has two meanings: for a short step it is
        // the sign, otherwise it says that the value does not change and no bytes follow. Steps of
        // +10, -3 and "same" give 10, 7, 7 and a range of 0 to 10.
        auto walk = [&](std::size_t q, std::uint8_t shortBit, std::uint8_t sameBit, double& lo, double& hi) {
            std::int64_t v = 0;
            for (std::uint8_t f : flags_) {
                if (f & shortBit) {
                    const int delta = r_.u8(t.off + q++);
                    v += (f & sameBit) ? delta : -delta;
                } else if (!(f & sameBit)) {
                    v += r_.s16(t.off + q);
                    q += 2;
                }
                // Wraps as a 16-bit store does: a sum of 40000 is kept as -25536.
                const double kept = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xffff));
                lo = std::min(lo, kept);
                hi = std::max(hi, kept);
            }
        };
        walk(xs, 2, 16, box.x0, box.x1);
        walk(ys, 4, 32, box.y0, box.y1);
        boxes_[g] = box;
        return boxes_[g];
    }

    // The character map stb_truetype picks (the last Unicode one), looked up as it looks it up.
    Status checkCmap() {
        const std::uint16_t n = r_.u16(cmap_.off + 2);
        // Each encoding record is 8 bytes after a 4-byte header; the loop below reads them
        // unchecked.
        if (4ull + 8ull * n > cmap_.len) return Error{"\"cmap\": its encoding records run past the table"};
        std::uint64_t map = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t rec = cmap_.off + 4 + 8 * i;
            const std::uint16_t platform = r_.u16(rec), encoding = r_.u16(rec + 2);
            // No break here: a later match replaces an earlier one. Platform 0 counts with any
            // encoding, platform 3 only with 1 or 10.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                map = cmap_.off + static_cast<std::uint64_t>(r_.u32(rec + 4));
        }
        if (map == 0) return Error{"\"cmap\": no Unicode character map"};
        if (map < cmap_.off || !r_.has(map, 2) || map + 2 > cmap_.off + cmap_.len)
            return Error{"\"cmap\": the character map lies outside the table"};
        const auto m = static_cast<std::size_t>(map);
        // Must be set before in() is used, here and in lookup4().
        end_ = cmap_.off + cmap_.len;
        const std::uint16_t format = r_.u16(m);
        auto glyphOk = [&](std::uint64_t glyph) { return glyph < numGlyphs_; };
        auto bad = [] { return Error{"\"cmap\": the character map reads outside its table or names missing glyphs"}; };
        if (format == 0) {
            if (!in(m, 6)) return bad();
            const std::uint16_t bytes = r_.u16(m + 2);
            // A length of 6 or less leaves no glyph bytes after the header, so there is nothing to
            // look at.
            if (bytes > 6 && !in(m, bytes)) return bad();
            for (std::size_t c = 6; c < bytes; ++c)
                if (!glyphOk(r_.u8(m + c))) return bad();
            return {};
        }
        if (format == 6) {
            if (!in(m, 10)) return bad();
            const std::uint16_t count = r_.u16(m + 8);
            // The glyph numbers start after a 10-byte header, 2 bytes for each character.
            if (!in(m + 10, 2ull * count)) return bad();
            for (std::size_t c = 0; c < count; ++c)
                if (!glyphOk(r_.u16(m + 10 + 2 * c))) return bad();
            return {};
        }
        if (format == 12 || format == 13) {
            if (!in(m, 16)) return bad();
            const std::uint32_t groups = r_.u32(m + 12);
            if (!in(m + 16, 12ull * groups)) return bad();
            for (std::size_t i = 0; i < groups; ++i) {
                const std::size_t grp = m + 16 + 12 * i;
                const std::uint64_t first = r_.u32(grp), last = r_.u32(grp + 4), glyph = r_.u32(grp + 8);
                // Glyph numbers rise through a format 12 group, so its last one is the highest:
                // characters 65 to 90 from glyph 36 end at 61. Format 13 gives the whole group one
                // glyph. A group with first above last matches no character and is passed over.
                if (first <= last && !glyphOk(format == 12 ? glyph + (last - first) : glyph)) return bad();
            }
            return {};
        }
        if (format != 4) return Error{"\"cmap\": character map format " + std::to_string(format) + " is not supported"};
        // Covers the fixed fields up to offset 14, which lookup4() then reads directly.
        if (!in(m, 14)) return bad();
        // The search halves its range this many times for every character: 16 covers any map,
        // a damaged value made each lookup loop up to 65535 times.
        if (const std::uint16_t steps = r_.u16(m + 10); steps > 16)
            return Error{"\"cmap\": the character map's entrySelector is " + std::to_string(steps) +
                         ", expected at most 16"};
        // Format 4 covers 16-bit characters only, so each possible lookup can simply be tried.
        for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
            std::uint64_t glyph = 0;
            if (!lookup4(m, cp, glyph) || !glyphOk(glyph)) return bad();
        }
        return {};
    }

    // Same form as Reader::has(), but measured against the end of "cmap" instead of the file.
    bool in(std::uint64_t off, std::uint64_t n) const { return off <= end_ && n <= end_ - off; }

    // stb_truetype's search of a format 4 map, with every read checked. False when a read
    // falls outside the table.
    bool lookup4(std::size_t m, std::uint32_t cp, std::uint64_t& glyph) const {
        bool ok = true;
        // A read outside the table returns 0 and clears ok, so the search can run on to its next
        // test of ok without touching the bytes.
        auto rd = [&](std::uint64_t o) -> std::uint16_t {
            if (!in(o, 2)) {
                ok = false;
                return 0;
            }
            return r_.u16(static_cast<std::size_t>(o));
        };
        // The header stores these values doubled: a stored 8 means 4 segments.
        const std::uint32_t segcount = r_.u16(m + 6) >> 1;
        std::uint32_t searchRange = r_.u16(m + 8) >> 1;
        std::uint32_t entrySelector = r_.u16(m + 10);
        const std::uint32_t rangeShift = r_.u16(m + 12) >> 1;
        const std::uint64_t endCount = m + 14;
        std::uint64_t search = endCount;
        // Starts in the upper part of the end codes when the character is not below the one found
        // there.
        if (cp >= rd(search + rangeShift * 2)) search += rangeShift * 2;
        // Steps one entry back, so the loop moves only over end codes below cp; the matching += 2
        // afterwards lands on the first candidate.
        search -= 2;
        while (entrySelector && ok) {
            searchRange = static_cast<std::uint16_t>(searchRange >> 1);
            const std::uint16_t end = rd(search + searchRange * 2);
            if (cp > end) search += searchRange * 2;
            --entrySelector;
        }
        search += 2;
        if (!ok) return false;
        // Entry number of the segment found; it indexes the four parallel arrays of end codes,
        // start codes, deltas and range offsets.
        const auto item = static_cast<std::uint16_t>((search - endCount) >> 1);
        // The start codes follow the end codes and 2 bytes of padding, hence the + 2 here and in
        // the later array offsets.
        const std::uint16_t start = rd(m + 14 + segcount * 2 + 2 + 2ull * item);
        const std::uint16_t last = rd(endCount + 2ull * item);
        if (!ok) return false;
        // A character in a gap between segments maps to glyph 0, which is a valid answer and not
        // an error.
        if (cp < start || cp > last) {
            glyph = 0;
            return true;
        }
        const std::uint16_t offset = rd(m + 14 + segcount * 6 + 2 + 2ull * item);
        if (!ok) return false;
        if (offset == 0) {
            const auto delta = static_cast<std::int16_t>(rd(m + 14 + segcount * 4 + 2 + 2ull * item));
            // The sum is taken modulo 65536: character 65 with a delta of -29 gives glyph 36.
            glyph = static_cast<std::uint16_t>(cp + static_cast<std::uint32_t>(delta));
            return ok;
        }
        // The offset counts from its own place in the range offset array, so that position is
        // added back. The glyph is used as read, without a delta.
        glyph = rd(offset + (cp - start) * 2ull + m + 14 + segcount * 6 + 2 + 2ull * item);
        return ok;
    }

    Reader r_;
    Table cmap_, loca_, head_, glyf_, hhea_, hmtx_, maxp_;
    std::size_t numGlyphs_ = 0;
    std::uint16_t locaLong_ = 0;
    long lineUnits_ = 1;
    std::vector<Table> glyphs_;
    std::vector<int> state_;  // 0 unchecked, 1 being checked (composites), 2 good
    // Points a glyph expands to, 0 for glyphs that draw nothing.
    std::vector<long long> vertices_;
    std::vector<Box> boxes_;
    std::vector<std::uint8_t> boxed_;  // boxes_[g] made (simple glyphs only when a composite asks)
    std::vector<std::uint8_t> flags_;  // the points' flags of the simple glyph boxOf reads
    std::uint64_t end_ = 0;
};

}  // namespace

Status checkTrueType(const std::vector<unsigned char>& data) { return Checker(data).run(); }

Result<std::vector<unsigned char>> readTrueType(const std::string& path) {
    std::error_code ec;
    // Tested first because opening a folder as a stream can succeed on some systems and only the
    // read fails. The error code form does not throw.
    if (std::filesystem::is_directory(path, ec)) return Error{path + ": is a folder, expected a TrueType font"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path + ": cannot be read"};
    // One read of the known size (a byte-wise copy of a font of megabytes shows at start-up);
    // a stream without a size (a pipe) is read as it comes.
    std::vector<unsigned char> data;
    in.seekg(0, std::ios::end);
    // Gives -1 when the stream cannot seek, which selects the other branch.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        data.resize(static_cast<std::size_t>(size));
        if (!in.read(reinterpret_cast<char*>(data.data()), size)) return Error{path + ": cannot be read"};
    } else {
        // A failed seek leaves the stream in a failed state, and the iterators would then stop at
        // once. An empty file also comes this way and is refused by the check as too short.
        in.clear();
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (Status s = checkTrueType(data); !s) return Error{path + ": not a usable TrueType font: " + s.error()};
    return data;
}

}  // namespace pf::render
