// The characters the fonts hold: printable ASCII and every other character reserved (the
// dictionary of the run's language) or met in a text drawn so far. Fonts bake only these, so an
// atlas is the size of what the run shows instead of every alphabet the game could show.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Calls f(code point) for each character of a UTF-8 text; a stray or cut sequence is U+FFFD.
template <class F>
void forEachCodePoint(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) {
            f(char32_t{0xFFFD});
            ++i;
            continue;
        }
        char32_t cp = n == 0 ? c : (c & (0x3F >> n));
        for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        f(cp);
        i += static_cast<std::size_t>(n) + 1;
    }
}

std::u32string decodeUtf8(std::string_view s);

namespace glyphs {
// Adds a character; true when it was not in the set (the set's generation then moves on).
bool reserve(char32_t c);
// Adds every character of a UTF-8 text.
void reserveText(std::string_view utf8);
bool contains(char32_t c);
// Every character of the set, ascending.
const std::vector<char32_t>& all();
// Moves on whenever the set grows: a font baked at an older generation may lack a character.
std::uint32_t generation();
}  // namespace glyphs

}  // namespace pf
