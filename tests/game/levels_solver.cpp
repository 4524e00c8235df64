// The level solver on tiny levels whose answers are known by construction, through its command
// line; each replay it writes must win in the game.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestWorld.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Shell = pf::test::RunResult;
Shell shell(const std::string& cmd) { return pf::test::runCommand(cmd); }

// The shipped content with the fixture levels as its build list.
std::string fixtureContent(const std::vector<std::string>& levels) {
    const std::string dir = pf::test::tempDir() + "/content";
    fs::copy(std::string(PF_SOURCE_DIR) + "/content", dir, fs::copy_options::recursive);
    fs::create_directories(dir + "/scenes/fx");
    json list = json::array();
    for (const auto& l : levels) {
        fs::copy_file(pf::test::fixture("solver/" + l), dir + "/scenes/fx/" + l);
        list.push_back("scenes/fx/" + l);
    }
    pf::test::writeFile(dir + "/build.json", json({{"scenes", list}}).dump());
    return dir;
}

bool replayWins(const std::string& content, int scene, const std::string& replay) {
    const std::string data = pf::test::tempDir();
    pf::test::writeFile(data + "/settings.json", R"({"T1": " ", "T2": " "})");
    auto r = pf::test::runGame({"--headless", "--content", content, "--data-dir", data, "--scene",
                                std::to_string(scene), "--input", replay, "--frames", "3000"});
    bool won = false, lost = false;
    for (auto& sound : r.dump["sounds"]) {
        if (sound["source"] == "fx_effectWin") won = true;
        if (sound["source"] == "fx_effectLoss") lost = true;
    }
    return won && !lost;
}

TEST(LevelSolver, FindsTheParTheWinningShotsAndTheirMarginOfKnownLevels) {
    struct Case {
        const char* level;
        int status;
        json par;
        int winning;
        json best;         // the best sequence's grid points, or null
        bool knifeEdge;    // margin 0
        int firstWins;     // first shots that start a winning sequence of par bombs
        int firstShots;    // first shots whose blast reaches a piece
    } cases[] = {
        // One black piece hanging over the east edge and a blast that reaches it from two points
        // only: the one on its far side pushes it off; nothing around that point does.
        {"one_shot.json", 0, 1, 1, json::array({{3, 0}}), true, 1, 2},
        // Two such pieces at opposite corners: one shot each, in either order.
        {"two_bombs.json", 0, 2, 2, nullptr, true, 2, 4},
        // A piece in the middle of a wide board and a weak blast: no shot takes it off.
        {"unwinnable.json", 1, nullptr, 0, nullptr, false, 0, 1},
        // The same edge piece with a full-sized blast: most shots around the winning one win too.
        {"forgiving.json", 0, 1, 7, nullptr, false, 7, 13},
        // Two forgiving edge pieces at opposite edges: many winning sequences share a first shot,
        // and the share counts each first shot once.
        {"two_ways.json", 0, 2, 83, nullptr, false, 13, 26},
    };
    std::vector<std::string> levels;
    for (const Case& c : cases) levels.push_back(c.level);
    const std::string content = fixtureContent(levels);
    for (int scene = 0; scene < static_cast<int>(levels.size()); ++scene) {
        const Case& c = cases[scene];
        SCOPED_TRACE(c.level);
        const std::string out = pf::test::tempDir();
        Shell r = shell(std::string("'") + PF_SOLVER + "' --content '" + content + "' --scene " + std::to_string(scene) +
                      " --jobs 4 --json '" + out + "/result.json' --replay '" + out + "/replay.jsonl'");
        ASSERT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find("scene " + std::to_string(scene) + ": "), std::string::npos) << r.output;
        const json j = json::parse(pf::test::readFile(out + "/result.json"), nullptr, false);
        ASSERT_TRUE(j.is_object()) << r.output;
        EXPECT_EQ(j["par"], c.par);
        EXPECT_EQ(j["winning"], c.winning);
        EXPECT_GT(j["searched"].get<int>(), 0);
        EXPECT_EQ(j["winningFirstShots"], c.firstWins);
        EXPECT_EQ(j["firstShots"], c.firstShots);
        EXPECT_DOUBLE_EQ(j["firstWinShare"].get<double>(), static_cast<double>(c.firstWins) / c.firstShots);
        if (c.par.is_null()) {
            EXPECT_TRUE(j["best"].is_null());
            EXPECT_FALSE(fs::exists(out + "/replay.jsonl"));
            continue;
        }
        EXPECT_NE(r.output.find("first shots winning " + std::to_string(c.firstWins) + " of " +
                                std::to_string(c.firstShots)), std::string::npos) << r.output;
        if (!c.best.is_null()) {
            EXPECT_EQ(j["best"]["shots"], c.best);
        }
        EXPECT_EQ(j["best"]["shots"].size(), c.par.get<std::size_t>());
        const double margin = j["best"]["margin"].get<double>();
        if (c.knifeEdge) {
            EXPECT_EQ(margin, 0.0);
        } else {
            EXPECT_GT(margin, 0.0);
        }
        EXPECT_TRUE(replayWins(content, scene, out + "/replay.jsonl")) << pf::test::readFile(out + "/replay.jsonl");
    }
}

// The linter's par check proves the bombs enough, or names the level that cannot be won.
TEST(LevelSolver, LintWithParNamesALevelItsBombsCannotWin) {
    const std::string content = fixtureContent({"unwinnable.json"});
    Shell r = shell(std::string("'") + PF_SOLVER + "' --lint --with-par --content '" + content + "' --scene 0");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("unwinnable.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("no win within its 1 bombs"), std::string::npos) << r.output;
}

TEST(LevelSolver, BadArgumentsExitWithTwoAndOneLine) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "--scene"},
        {"--scene 999", "999"},
        {"--scene 0 --max-bombs 0", "--max-bombs"},
        {"--scene 0 --content /nonexistent-piecefall-content", "nonexistent-piecefall-content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Shell r = shell(std::string("'") + PF_SOLVER + "' " + c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

}  // namespace
