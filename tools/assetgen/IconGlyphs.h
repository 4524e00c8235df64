// The icon font's glyphs as outlines in font units (1000 to the em, baseline at 0, y up). Each
// icon fills the box x 80..920, y -100..700 at most, centred on (500, 300): the middle of the
// line from descent (-200) to ascent (800), so an icon sits centred where a letter would.
#pragma once
#include <vector>

#include "TrueTypeWriter.h"

namespace pf::assetgen {

constexpr FontMetrics kIconFontMetrics{1000, 800, -200};

// Space and the icons of the HUD and level strip letters: "M" (music), "S" (sound), "R" (rotation
// lock), "^" (pause), "e" (restart), "?" (random level, a die), "<", ">" (pages), "X" (a locked
// level, a padlock) and "*" (a star).
std::vector<FontGlyph> iconFontGlyphs();

}  // namespace pf::assetgen
