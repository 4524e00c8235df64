// Stars for playing well: a win with the level's par of bombs spent earns three, one bomb more
// two, any other win one. The best result of each level is kept in the settings under
// "Stars_<level number>" (1 for the first level of the build list) and never lowered by a
// worse win; a progress reset forgets them with the progress.
#pragma once
#include <string>

namespace stars {

constexpr const char* kKeyPrefix = "Stars_";
constexpr const char* kGlyph = "*";  // the star of the icon font

// Stars for a win with `spent` bombs on a level of that par; 0 when the level has no par.
int Earned(int spent, int par);
std::string Key(int scene);
// The best stored result of a build index, 0 to 3 (a damaged value reads as none).
int Best(int scene);
// Stores `earned` for the build index unless the stored result is as good; returns the best.
int Record(int scene, int earned);
// Removes every level's stars from the settings store.
void ForgetAll();
// The row of star glyphs for a count ("" for none).
std::string Row(int count);

}  // namespace stars
