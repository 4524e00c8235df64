// Every text of the panels (their titles, bodies and buttons, line by line) has a line in every
// shipped dictionary, so no panel shows English in a translated game.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/localisation/TextResolver.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
// Walks the JSON documents below kContent for panel components, gathers their lines in a set, then
// looks each line up in each dictionary of the text folder. The languages come from the directory
// listing, so a newly added file is covered without a change here.
const std::string kContent = std::string(PF_SOURCE_DIR) + "/content";

// Descends through objects and arrays at any depth. A document that failed to parse is neither, so
// it adds nothing. Empty lines are left out because translation never looks them up.
void collect(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        const std::string type = j.value("type", std::string());
        if ((type == "js_panelBox" || type == "js_panelButton") && j.contains("fields"))
            for (const char* key : {"title", "text"})
                if (j["fields"].contains(key) && j["fields"][key].is_string())
                    for (auto& line : TextResolver::SplitLines(j["fields"][key].get<std::string>()))
                        if (!line.empty()) out.insert(line);
        for (auto& [k, v] : j.items()) collect(v, out);
    } else if (j.is_array()) {
        for (auto& v : j) collect(v, out);
    }
}

TEST(PanelTexts, EveryDictionaryTranslatesEveryPanelLine) {
    std::set<std::string> lines;
    for (auto& e : fs::recursive_directory_iterator(kContent))
        if (e.path().extension() == ".json")
            collect(nlohmann::json::parse(pf::test::readFile(e.path().string()), nullptr, false), lines);
    // Without these known lines a walk that found nothing would pass.
    ASSERT_TRUE(lines.count("Press and hold on the board to aim."));
    ASSERT_TRUE(lines.count("Quit"));
    int dictionaries = 0;
    for (auto& e : fs::directory_iterator(kContent + "/text")) {
        ++dictionaries;
        const auto dict = TextResolver::ParseDictionary(pf::test::readFile(e.path().string()));
        for (auto& l : lines)
            EXPECT_TRUE(dict.count(l)) << e.path().filename().string() << " has no line for \"" << l << "\"";
    }
    // An empty folder would otherwise pass with nothing compared.
    EXPECT_GT(dictionaries, 0);
}

}  // namespace
