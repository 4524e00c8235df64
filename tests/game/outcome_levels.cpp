// Every shipped level played headless from its stored scripts: the winning one must end in the
// judge's victory, the losing one in its defeat.
#include <filesystem>
#include <fstream>

#include "support/TestWorld.h"

using nlohmann::json;

namespace {

// The counter's fields from a dump, or null when the scene has no counter.
json counterFields(const json& dump) {
    for (auto& o : dump["objects"])
        if (o["path"] == "uiBombs")
            for (auto& c : o["components"])
                if (c["type"] == "js_uiBomb") return c["fields"];
    return nullptr;
}

struct Outcome {
    bool won = false;
    bool lost = false;
    std::string output;
};

// Plays a level, dumping every 10 frames: the defeat sequence reloads the level, so the decision
// is read from the dumps taken before that. Unless it is a first launch, the tutorials are
// marked as seen.
Outcome play(int scene, const std::string& script, int frames, bool firstLaunch = false) {
    std::string dir = pf::test::tempDir();
    std::filesystem::create_directories(dir + "/data");
    if (!firstLaunch) pf::test::writeFile(dir + "/data/settings.json", R"({"T1": " ", "T2": " "})");
    std::string withDumps = pf::test::readFile(std::string(PF_SOURCE_DIR) + "/tests/levels/" + script);
    EXPECT_FALSE(withDumps.empty()) << script;
    for (int f = 10; f < frames; f += 10)
        withDumps += json({{"frame", f}, {"dump", dir + "/dump" + std::to_string(f) + ".json"}}).dump() + "\n";
    pf::test::writeFile(dir + "/script.jsonl", withDumps);
    auto run = pf::test::runGame({"--headless", "--data-dir", dir + "/data", "--scene", std::to_string(scene),
                                  "--input", dir + "/script.jsonl", "--frames", std::to_string(frames)});
    Outcome out;
    out.output = run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    for (int f = 10; f < frames; f += 10) {
        std::string path = dir + "/dump" + std::to_string(f) + ".json";
        if (!std::filesystem::exists(path)) continue;
        json dump = json::parse(pf::test::readFile(path), nullptr, false);
        if (dump.is_discarded() || dump["scene"]["index"] != scene) continue;
        json fields = counterFields(dump);
        if (fields.is_null()) continue;
        if (fields["sw_CallWin"] == false) out.won = true;
        if (fields["sw_CallLoss"] == false) out.lost = true;
    }
    return out;
}

struct Level {
    int scene;
    int frames;
};

class Levels : public ::testing::TestWithParam<Level> {};

TEST_P(Levels, WinningScriptWinsAndLosingScriptLoses) {
    const Level& l = GetParam();
    char name[32];
    std::snprintf(name, sizeof name, "level%02d", l.scene + 1);
    Outcome win = play(l.scene, std::string(name) + "_win.jsonl", l.frames);
    EXPECT_TRUE(win.won) << name << " win script\n" << win.output;
    EXPECT_FALSE(win.lost) << name << " win script";
    Outcome lose = play(l.scene, std::string(name) + "_lose.jsonl", l.frames);
    EXPECT_TRUE(lose.lost) << name << " lose script\n" << lose.output;
    EXPECT_FALSE(lose.won) << name << " lose script";
}

// The first launch shows the first level's tutorial; its last panel's demonstration blast is the
// level's first shot, and the player's one shot finishes it.
TEST(LevelsFirstLaunch, TutorialBlastAndOneShotWinTheFirstLevel) {
    Outcome win = play(0, "level01_first_launch_win.jsonl", 700, true);
    EXPECT_TRUE(win.won) << win.output;
    EXPECT_FALSE(win.lost);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Levels,
                         ::testing::Values(Level{0, 900}, Level{1, 900}, Level{2, 900}, Level{3, 900}, Level{4, 1200},
                                           Level{5, 900}, Level{6, 900}, Level{7, 900}, Level{8, 900}),
                         [](const auto& tc) { return "level" + std::to_string(tc.param.scene + 1); });

}  // namespace
