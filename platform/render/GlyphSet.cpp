/*
 * Keeps one process-wide list of characters in ascending order, starting from printable ASCII,
 * with a counter that rises at each insertion. Texts are decoded into code points and fed one by
 * one to reserve(), and the lookups search the same list.
 */
#include "platform/render/GlyphSet.h"

#include <algorithm>

namespace pf {

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    forEachCodePoint(s, [&](char32_t c) { out.push_back(c); });
    return out;
}

namespace glyphs {
namespace {

struct Set {
    std::vector<char32_t> chars;
    std::uint32_t generation = 0;
    Set() {
        for (char32_t c = 0x20; c < 0x7F; ++c) chars.push_back(c);
    }
};

Set& set() {
    static Set s;
    return s;
}

}  // namespace

bool reserve(char32_t c) {
    // Control characters are never drawn.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    auto& v = set().chars;
    // The first element not below c is either c itself or the place where inserting it keeps the
    // order that binary_search needs.
    auto it = std::lower_bound(v.begin(), v.end(), c);
    if (it != v.end() && *it == c) return false;
    v.insert(it, c);
    ++set().generation;
    return true;
}

void reserveText(std::string_view utf8) {
    forEachCodePoint(utf8, [](char32_t c) { reserve(c); });
}

bool contains(char32_t c) {
    const auto& v = set().chars;
    return std::binary_search(v.begin(), v.end(), c);
}

const std::vector<char32_t>& all() { return set().chars; }

std::uint32_t generation() { return set().generation; }

}  // namespace glyphs
}  // namespace pf
