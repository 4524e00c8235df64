/*
 * Turns polygon glyphs into a complete font file held in memory. Each glyph is first encoded to
 * its own record, while the bounding box and the largest and smallest metrics are gathered,
 * because the header tables need those totals. The tables are then built in separate big-endian
 * buffers, listed in a directory with offsets and checksums, and joined with padding to four
 * bytes. The checksum over the whole file is patched in last, when no other byte can change. Input
 * that cannot be represented is refused with std::invalid_argument.
 */
#include "TrueTypeWriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace pf::assetgen {

namespace {

// Growing buffer that stores numbers most significant byte first, as TrueType requires. data()
// returns the buffer itself rather than a copy, so callers can move the bytes out when they are
// done.
class Bytes {
public:
    void u8(unsigned v) { b_.push_back(static_cast<unsigned char>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v);
    }
    // The casts keep the two's complement bit pattern, so -200 is stored as FF 38.
    void s16(int v) { u16(static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)))); }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<unsigned char>(t[i]));
    }
    void pad4() {
        while (b_.size() % 4) u8(0);
    }
    void append(const std::vector<unsigned char>& other) { b_.insert(b_.end(), other.begin(), other.end()); }
    std::size_t size() const { return b_.size(); }
    std::vector<unsigned char>& data() { return b_; }

private:
    std::vector<unsigned char> b_;
};

// Twice the signed area: positive when the points run anticlockwise with y up.
long long doubleArea(const std::vector<FontPoint>& p) {
    // The sum is 64 bits wide because products of coordinates can outgrow an int. The square
    // (0,0), (10,0), (10,10), (0,10) gives 200, twice its area, and the reversed list gives -200.
    long long a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const FontPoint& u = p[i];
        const FontPoint& v = p[(i + 1) % p.size()];
        a += static_cast<long long>(u.x) * v.y - static_cast<long long>(v.x) * u.y;
    }
    return a;
}

// Starts inside out, so the first point added sets all four sides and empty() holds until then.
struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool empty() const { return x0 > x1; }
    void add(const FontPoint& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

struct Written {
    std::vector<unsigned char> bytes;  // the glyph's record in "glyf", padded to four bytes
    Box box;
    int points = 0;
    int contours = 0;
};

// Encodes one glyph as a simple outline. A glyph without contours, such as a space, returns no
// bytes and an empty box, which writeTrueType has to check before using the box.
Written writeGlyph(const FontGlyph& g) {
    Written w;
    std::vector<std::vector<FontPoint>> outlines;
    for (const Contour& c : g.contours) {
        if (c.points.size() < 3) throw std::invalid_argument("a contour of fewer than three points");
        std::vector<FontPoint> pts = c.points;
        // Fills clockwise, holes anticlockwise, as TrueType has them.
        if ((doubleArea(pts) > 0) != c.hole) std::reverse(pts.begin(), pts.end());
        for (const FontPoint& p : pts) w.box.add(p);
        outlines.push_back(std::move(pts));
    }
    if (outlines.empty()) return w;
    Bytes b;
    b.s16(static_cast<int>(outlines.size()));
    b.s16(w.box.x0);
    b.s16(w.box.y0);
    b.s16(w.box.x1);
    b.s16(w.box.y1);
    // Each contour is stored as the index of its last point, counted across the whole glyph.
    // Starting at -1, contours of 4 and 3 points give 3 and 6.
    int end = -1;
    for (const auto& o : outlines) {
        end += static_cast<int>(o.size());
        b.u16(static_cast<unsigned>(end));
    }
    b.u16(0);  // no instructions
    std::vector<FontPoint> all;
    for (const auto& o : outlines) all.insert(all.end(), o.begin(), o.end());
    // Flags and coordinates as deltas from the previous point: one byte when short, none when equal.
    std::vector<unsigned> flags;
    Bytes xs, ys;
    // Carried over from one contour to the next, because deltas run through all the points of the
    // glyph and only the first is measured from the origin.
    FontPoint prev{0, 0};
    // `shortBit` says one byte; `sameBit` then says positive, and alone says "no change".
    auto delta = [](int d, unsigned shortBit, unsigned sameBit, Bytes& out) -> unsigned {
        // A step of 0 in x returns 16 and stores nothing, -20 returns 2 and stores the byte 20,
        // and 300 returns 0 and stores two signed bytes.
        if (d == 0) return sameBit;
        if (std::abs(d) >= 256) {
            out.s16(d);
            return 0;
        }
        out.u8(static_cast<unsigned>(std::abs(d)));
        return shortBit | (d > 0 ? sameBit : 0);
    };
    for (const FontPoint& p : all) {
        // 1: on the curve.
        flags.push_back(1 | delta(p.x - prev.x, 2, 16, xs) | delta(p.y - prev.y, 4, 32, ys));
        prev = p;
    }
    // The format wants all flags first, then all x deltas, then all y deltas, hence the separate
    // buffers.
    for (unsigned f : flags) b.u8(f);
    b.append(xs.data());
    b.append(ys.data());
    b.pad4();
    w.bytes = std::move(b.data());
    w.points = static_cast<int>(all.size());
    w.contours = static_cast<int>(outlines.size());
    return w;
}

std::uint32_t checksum(const std::vector<unsigned char>& t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 4) {
        std::uint32_t word = 0;
        // Bytes past the end count as zero, so a table sums the same with or without its padding:
        // a final 01 02 is read as 0x01020000. The sum wraps at 32 bits, as the format defines it.
        for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0u);
        sum += word;
    }
    return sum;
}

// The binary search hints of a sorted list of n records of `size` bytes: searchRange,
// entrySelector, rangeShift.
void searchFields(Bytes& b, unsigned n, unsigned size) {
    // Finds the largest power of two not above n, which must be at least 1. For 8 records of 16
    // bytes the fields are 128, 3 and 0; for 11 of 2 bytes they are 16, 3 and 6.
    unsigned range = 1, selector = 0;
    while (range * 2 <= n) {
        range *= 2;
        ++selector;
    }
    b.u16(range * size);
    b.u16(selector);
    b.u16((n - range) * size);
}

std::vector<unsigned char> cmapTable(const std::map<char32_t, int>& glyphOf) {
    // One segment a character, then the closing segment that every format 4 map ends with.
    std::vector<std::pair<unsigned, int>> segs;
    // The map iterates in ascending code order, which readers rely on when they search the
    // segments.
    for (auto [code, glyph] : glyphOf) {
        // 0xFFFF itself is refused too, because the closing segment uses it.
        if (code >= 0xFFFF) throw std::invalid_argument("a code point beyond the basic plane");
        segs.push_back({static_cast<unsigned>(code), glyph});
    }
    const unsigned segCount = static_cast<unsigned>(segs.size()) + 1;
    Bytes b;
    b.u16(0);   // version
    b.u16(1);   // one encoding
    b.u16(3);   // Windows
    b.u16(1);   // Unicode BMP
    b.u32(12);  // offset of the map
    b.u16(4);
    // Length of the map in bytes: 14 of header, 2 reserved, and four arrays of 2 bytes per
    // segment. Three segments make 40.
    b.u16(16 + 8 * segCount);
    b.u16(0);  // language
    b.u16(2 * segCount);
    searchFields(b, segCount, 2);
    for (auto [code, glyph] : segs) b.u16(code);
    b.u16(0xFFFF);
    b.u16(0);  // reserved
    // Start codes equal the end codes, since each segment covers a single character.
    for (auto [code, glyph] : segs) b.u16(code);
    b.u16(0xFFFF);
    // The reader adds this delta to the code modulo 65536. Code 65 for glyph 1 stores 0xFFC0, and
    // 65 + 0xFFC0 wraps to 1.
    for (auto [code, glyph] : segs) b.u16(static_cast<unsigned>(glyph - static_cast<int>(code)) & 0xFFFF);
    // Wraps 0xFFFF to glyph 0, the missing glyph.
    b.u16(1);
    for (std::size_t i = 0; i < segCount; ++i) b.u16(0);  // glyph ids by delta
    return std::move(b.data());
}

}  // namespace

std::vector<unsigned char> writeTrueType(const FontMetrics& m, const std::vector<FontGlyph>& glyphs) {
    std::vector<FontGlyph> all;
    // The missing glyph has no outline and is half an em wide. It takes index 0, so the caller's
    // first glyph becomes number 1.
    all.push_back({0, m.unitsPerEm / 2, {}});
    all.insert(all.end(), glyphs.begin(), glyphs.end());

    std::map<char32_t, int> glyphOf;
    std::vector<Written> written;
    Box fontBox;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0;
    int minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Index 0 stays out of the character map; emplace reports a code that is already there.
        if (i > 0 && !glyphOf.emplace(all[i].code, static_cast<int>(i)).second)
            throw std::invalid_argument("a code point given twice");
        Written w = writeGlyph(all[i]);
        maxAdvance = std::max(maxAdvance, all[i].advance);
        if (!w.box.empty()) {
            fontBox.add({w.box.x0, w.box.y0});
            fontBox.add({w.box.x1, w.box.y1});
            minLsb = std::min(minLsb, w.box.x0);
            // Space between the ink and the advance: an advance of 500 with ink up to 460 leaves
            // 40. Glyphs without ink do not count towards these extremes.
            minRsb = std::min(minRsb, all[i].advance - w.box.x1);
            maxExtent = std::max(maxExtent, w.box.x1);
        }
        maxPoints = std::max(maxPoints, w.points);
        maxContours = std::max(maxContours, w.contours);
        written.push_back(std::move(w));
    }
    // Without any outline the box and the bearings would still hold their INT_MAX and INT_MIN
    // starting values, which must not reach the tables.
    if (fontBox.empty()) throw std::invalid_argument("a font with nothing drawn");
    const auto numGlyphs = static_cast<unsigned>(all.size());

    Bytes glyf, loca, hmtx;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Taken before the append, so a glyph without an outline shares its offset with the next
        // one, which marks it as empty.
        loca.u32(static_cast<std::uint32_t>(glyf.size()));
        glyf.append(written[i].bytes);
        hmtx.u16(static_cast<unsigned>(all[i].advance));
        hmtx.s16(written[i].box.empty() ? 0 : written[i].box.x0);
    }
    // One entry more than there are glyphs: a record's length is the difference between
    // neighbouring offsets, and the last glyph needs an end too.
    loca.u32(static_cast<std::uint32_t>(glyf.size()));

    Bytes head;
    head.u32(0x00010000);
    head.u32(0x00010000);  // revision
    head.u32(0);           // checksum adjustment, set below
    head.u32(0x5F0F3CF5);
    head.u16(0x000B);  // baseline and left side bearing at 0, whole pixel sizes
    head.u16(static_cast<unsigned>(m.unitsPerEm));
    for (int i = 0; i < 4; ++i) head.u32(0);  // created, modified: none, so the file never changes
    head.s16(fontBox.x0);
    head.s16(fontBox.y0);
    head.s16(fontBox.x1);
    head.s16(fontBox.y1);
    head.u16(0);  // style
    head.u16(8);  // smallest readable size
    head.s16(2);
    head.s16(1);  // long glyph locations
    head.s16(0);

    Bytes hhea;
    hhea.u32(0x00010000);
    hhea.s16(m.ascent);
    hhea.s16(m.descent);
    hhea.s16(0);  // line gap
    hhea.u16(static_cast<unsigned>(maxAdvance));
    hhea.s16(minLsb);
    hhea.s16(minRsb);
    hhea.s16(maxExtent);
    hhea.s16(1);  // upright caret
    hhea.s16(0);
    hhea.s16(0);
    for (int i = 0; i < 4; ++i) hhea.s16(0);
    hhea.s16(0);
    // Every glyph has its own advance and bearing pair in hmtx, so this count equals the glyph
    // count.
    hhea.u16(numGlyphs);

    Bytes maxp;
    maxp.u32(0x00010000);
    maxp.u16(numGlyphs);
    maxp.u16(static_cast<unsigned>(maxPoints));
    maxp.u16(static_cast<unsigned>(maxContours));
    maxp.u16(0);
    maxp.u16(0);
    maxp.u16(2);  // zones
    for (int i = 0; i < 9; ++i) maxp.u16(0);

    Bytes post;
    post.u32(0x00030000);  // no glyph names
    post.u32(0);
    post.s16(-100);
    post.s16(50);
    for (int i = 0; i < 5; ++i) post.u32(0);

    // The directory lists the tables by tag, in byte order.
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> tables = {
        {"cmap", cmapTable(glyphOf)}, {"glyf", glyf.data()}, {"head", head.data()}, {"hhea", hhea.data()},
        {"hmtx", hmtx.data()},        {"loca", loca.data()}, {"maxp", maxp.data()}, {"post", post.data()}};
    const auto numTables = static_cast<unsigned>(tables.size());
    Bytes out;
    out.u32(0x00010000);
    out.u16(numTables);
    searchFields(out, numTables, 16);
    // The data starts after the 12-byte header and one 16-byte record per table, which is 140 for
    // eight tables.
    std::size_t offset = 12 + 16 * tables.size();
    std::size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        out.tag(tag);
        // For head this is taken while its adjustment field is still zero, as the format asks.
        out.u32(checksum(data));
        out.u32(static_cast<std::uint32_t>(offset));
        out.u32(static_cast<std::uint32_t>(data.size()));
        if (std::string(tag) == "head") headAt = offset;
        // The directory holds the unpadded length, but the offset moves on to the next multiple of
        // four: head has 54 bytes and takes up 56. This has to match the pad4() calls in the loop
        // that follows.
        offset += (data.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, data] : tables) {
        out.append(data);
        out.pad4();
    }
    std::vector<unsigned char>& bytes = out.data();
    // The field still holds zero here and starts on a four-byte boundary, so storing this
    // difference makes the whole file sum to the constant.
    const std::uint32_t adjust = 0xB1B0AFBAu - checksum(bytes);
    for (int i = 0; i < 4; ++i) bytes[headAt + 8 + i] = static_cast<unsigned char>(adjust >> (24 - 8 * i));
    return std::move(bytes);
}

}  // namespace pf::assetgen
