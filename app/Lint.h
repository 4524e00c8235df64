// The level linter: checks a level's set-up without playing it. Each problem is one line on
// stdout, "<scene file>: <object>: <what is wrong>":
// - every body rests at start: none moves more than 1 mm in the first 2 s of game time without
//   input (headless, tutorials marked seen);
// - no two bodies, nor a body and the scenery, interpenetrate at start;
// - every board ("bBoard_phys") is wholly in view and clear of the GUI at 1280x720 and 720x1280;
// - every text key the scene and the templates it refers to use is in every dictionary of text/;
// - with withPar, the level can be won with its bombs (the solver's par is at most the bomb count).
//   The solver is slow next to the rest, so this check runs only on request.
#pragma once
#include <string>

namespace pf::app {

// scene: a build index, or -1 for every scene of the build list. contentDir "" = the default
// content. Returns 1 when any problem was found (or the content could not be read), else 0.
int lintMain(int scene, const std::string& contentDir, bool withPar = false);

}  // namespace pf::app
