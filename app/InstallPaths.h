// Where the game finds its content and generated assets when --content does not say. An
// installed game keeps them in <prefix>/share/piecefall/{content,assets}, found from the
// executable's own folder (<prefix>/bin), so it runs from any working directory and any prefix;
// a game run from its build tree uses the source tree's content and the build's assets.
#pragma once
#include <string>

namespace pf::app {

struct ContentPaths {
    std::string content;
    std::string assets;
};

ContentPaths defaultContentPaths();

}  // namespace pf::app
