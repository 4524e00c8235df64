// Runs of the game binary over the shipped content: the shipped languages and their dictionaries,
// and scripted plays that return the dumps of chosen frames.
#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pf::test {

// The languages of content/text, sorted.
std::vector<std::string> shippedLanguages();
// The dictionary of a language ("English line" -> translation); English maps nothing.
std::map<std::string, std::string> shippedDictionary(const std::string& language);
// The lines of an input script (tests/levels/... or any file), empty lines left out.
std::vector<std::string> scriptLines(const std::string& path);

// Plays `lines` (in frame order; the dump lines are merged in) headless in a fresh data folder that holds `stored` as its settings (none when
// null), with `args` added, for `frames` frames; returns the dumps of the frames in `dumpAt` (a
// frame the run did not reach is missing). The folder is removed afterwards. A failed run is a
// test failure.
std::map<int, nlohmann::json> playDumps(const nlohmann::json& stored, std::vector<std::string> lines,
                                        const std::vector<int>& dumpAt, int frames,
                                        const std::vector<std::string>& args);

}  // namespace pf::test
