// Launches of the real binary: first launch, resume at the stored progress, switches kept
// across relaunches, and progress that survives a kill right after a pause.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/localisation/TextResolver.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Launches the real game and judges each run by its exit status, log, JSON dump and the
// settings.json it leaves behind. Tests of persistence hand one data folder to several launches,
// as that file is what carries state from one to the next; input scripts and early dumps go to a
// folder of their own where a run needs them. Tests that depend on a known number of levels use
// this small content folder, the others the shipped content.
const std::string kMenus = pf::test::fixture("menus");

// Gives the fields of the first component of that type in dump order, or null when no object has
// one, so a check on a missing component fails.
json component(const json& dump, const std::string& type) {
    for (auto& o : dump["objects"])
        for (auto& c : o["components"])
            if (c["type"] == type) return c["fields"];
    return nullptr;
}

// Counts occurrences, not lines: two on one line count twice. The search resumes one character on,
// so overlapping matches count as well.
int countLines(const std::string& output, const std::string& needle) {
    int n = 0;
    for (std::size_t at = output.find(needle); at != std::string::npos; at = output.find(needle, at + 1)) ++n;
    return n;
}

// The file name is fixed, so each run that needs a script of its own needs a separate folder.
std::string script(const std::string& dir, const std::string& lines) {
    const std::string path = dir + "/input.jsonl";
    pf::test::writeFile(path, lines);
    return path;
}

TEST(LaunchScenario, FirstLaunchWithEmptyDataFolder) {
    const std::string data = pf::test::tempDir();
    auto r = pf::test::runGame({"--headless", "--data-dir", data, "--frames", "10", "--language", "English"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.dump["scene"]["index"], 0);
    const auto english =
        TextResolver::ParseDictionary(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/content/text/English.txt"));
    // The first count covers every language and the second only English with its full entry count.
    // Together they prove that no other dictionary was loaded on the way.
    EXPECT_EQ(countLines(r.output, " dictionary: "), 1) << r.output;
    EXPECT_EQ(countLines(r.output, "English dictionary: " + std::to_string(english.size())), 1) << r.output;
    const json stored = json::parse(pf::test::readFile(data + "/settings.json"));
    EXPECT_EQ(stored["FirstPreview"], 0);
    EXPECT_EQ(stored["SecondPreview"], 0);
    // The stored switches have the opposite sense to the component's flags: 1 in the file goes
    // with false in M_Mute and S_Mute below.
    EXPECT_EQ(stored["M_Mute"], 1);
    EXPECT_EQ(stored["S_Mute"], 1);
    EXPECT_EQ(stored["LevelProgress"], 0) << "written at quit";
    const json mm = component(r.dump, "js_MusicManager");
    EXPECT_EQ(mm["M_Mute"], false);
    EXPECT_EQ(mm["S_Mute"], false);
    // The shipped level carries the strip, the HUD and the restart button.
    std::set<std::string> texts;
    for (auto& w : r.dump["gui"]) texts.insert(w["text"].get<std::string>());
    for (const char* t : {"?", "<", ">", "1", "2", "3", "X", "M", "S", "R", "^", "e"}) EXPECT_TRUE(texts.count(t)) << t;
}

TEST(LaunchScenario, GermanShowsTheGameInGerman) {
    auto r = pf::test::runGame({"--headless", "--data-dir", pf::test::tempDir(), "--frames", "3", "--language", "German"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(countLines(r.output, "German dictionary: "), 1);
    EXPECT_EQ(component(r.dump, "js_uiSliding")["_textRandomLevel"], "Zufälliges Level");
}

TEST(LaunchScenario, StoredProgressSevenJumpsToSceneSevenAtOnce) {
    const std::string data = pf::test::tempDir();
    pf::test::writeFile(data + "/settings.json", R"({"LevelProgress": 7})");
    auto r = pf::test::runGame({"--headless", "--content", kMenus, "--data-dir", data, "--frames", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.dump["scene"]["index"], 7);
    std::vector<std::string> levels;
    std::map<std::string, json> colours;
    for (auto& w : r.dump["gui"]) {
        const std::string t = w["text"];
        // Level buttons are told from the others by a leading digit. The cast matters because
        // isdigit is undefined for negative char values, which UTF-8 text can contain.
        if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) levels.push_back(t);
        colours[t] = w["textColor"];
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"5", "6", "7", "8", "9"}));
    // Labels count from one and scenes from zero, so scene 7 is the button "8", shown in blue.
    // Level 9 lies beyond the stored progress and is grey.
    EXPECT_EQ(colours["8"], json({0.0, 0.0, 1.0, 1.0}));
    EXPECT_EQ(colours["9"], json({0.5, 0.5, 0.5, 1.0}));
}

TEST(LaunchScenario, DamagedProgressIsClampedWithOneLogLine) {
    const std::string data = pf::test::tempDir();
    pf::test::writeFile(data + "/settings.json", R"({"LevelProgress": 250})");
    auto r = pf::test::runGame({"--headless", "--content", kMenus, "--data-dir", data, "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.dump["scene"]["index"], 0) << "every level cleared: no jump";
    // The content has nine levels, scenes 0 to 8, so 9 is the highest valid progress and means
    // that all are cleared. The clamped value also replaces 250 in the file.
    EXPECT_EQ(r.dump["statics"]["js_uiSliding.LevelProgress"], 9);
    EXPECT_EQ(countLines(r.output, "LevelProgress 250 is outside 0 to 9"), 1) << r.output;
    EXPECT_EQ(json::parse(pf::test::readFile(data + "/settings.json"))["LevelProgress"], 9);
}

TEST(LaunchScenario, SwitchesPersistAcrossRelaunches) {
    const std::string data = pf::test::tempDir();
    struct Step {
        const char* flips;    // script lines for this run
        bool M_Mute, S_Mute;  // the switches at its end
    };
    const Step steps[] = {
        {R"({"frame": 2, "send": "MusicManager:js_MusicManager.MusicFlip"})", true, false},
        {R"({"frame": 2, "send": "MusicManager:js_MusicManager.SoundFlip"})", true, true},
        {"", true, true},
        {R"({"frame": 2, "send": "MusicManager:js_MusicManager.MusicFlip"})"
         "\n"
         R"({"frame": 3, "send": "MusicManager:js_MusicManager.SoundFlip"})",
         false, false},
        {"", false, false},
    };
    // Each row: what this launch restored (checked at its first frame), then the flips it makes.
    bool expectM = false, expectS = false;
    // The data folder is shared by all rows, so their order matters: each launch must restore what
    // the row before left. The rows without flips show that a plain relaunch changes nothing.
    for (const auto& s : steps) {
        const std::string dir = pf::test::tempDir();
        // The dump is taken at frame 1 and the flips start at frame 2, so first.json holds the
        // restored switches, untouched by this run.
        const std::string lines = std::string(R"({"frame": 1, "dump": ")") + dir + "/first.json\"}\n" + s.flips + "\n";
        auto r = pf::test::runGame(
            {"--headless", "--content", kMenus, "--data-dir", data, "--frames", "6", "--input", script(dir, lines)});
        ASSERT_EQ(r.status, 0) << r.output;
        const json first = json::parse(pf::test::readFile(dir + "/first.json"));
        EXPECT_EQ(component(first, "js_MusicManager")["M_Mute"], expectM);
        EXPECT_EQ(component(first, "js_MusicManager")["S_Mute"], expectS);
        expectM = s.M_Mute;
        expectS = s.S_Mute;
        EXPECT_EQ(component(r.dump, "js_MusicManager")["M_Mute"], expectM);
        EXPECT_EQ(component(r.dump, "js_MusicManager")["S_Mute"], expectS);
    }
}

TEST(LaunchScenario, ClearedLevelSurvivesKillWithOrWithoutPause) {
    // Clear the first level by the judge's own call; one run goes to the background before the
    // kill, the other is killed while it plays on.
    for (bool pause : {true, false}) {
        const std::string data = pf::test::tempDir();
        const std::string dir = pf::test::tempDir();
        std::string lines = R"({"frame": 20, "send": "uiBombs:js_uiBomb.CallWin"})" "\n";
        if (pause) lines += R"({"frame": 40, "app": "pause"})" "\n";
        // Headless frames run far faster than real time: a long run is still playing when killed.
        pid_t pid = pf::test::spawnGame({"--headless", "--data-dir", data, "--seconds", "1000000", "--input", script(dir, lines)});
        ASSERT_GT(pid, 0);
        bool stored = false;
        // Waits up to 200 x 50 ms = 10 s for the progress to reach the file, and stops as soon as
        // it does.
        for (int i = 0; i < 200 && !stored; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The game may be writing while this reads. With exceptions off, incomplete text gives
            // a discarded value and the loop simply tries again.
            auto j = json::parse(pf::test::readFile(data + "/settings.json"), nullptr, false);
            stored = !j.is_discarded() && j.value("LevelProgress", 0) == 1 && (!pause || j.contains("SecondPreview"));
        }
        int st = 0;
        // With WNOHANG, 0 means that the child is still running. Had it ended by itself, its save
        // at quit could have stored the progress and the kill would prove nothing.
        ASSERT_EQ(::waitpid(pid, &st, WNOHANG), 0) << "the game ended before the kill";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        // SIGKILL cannot be caught, so no save at quit can run: what the next launch finds was
        // written during play or at the pause.
        EXPECT_TRUE(WIFSIGNALED(st));
        // Checked only after the kill, so that a failed wait does not leave the game running.
        ASSERT_TRUE(stored) << "pause " << pause << ": the cleared level reached the settings file";

        auto r = pf::test::runGame({"--headless", "--data-dir", data, "--frames", "2"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.dump["scene"]["index"], 1) << "pause " << pause;
        EXPECT_EQ(r.dump["statics"]["js_uiSliding.LevelProgress"], 1);
        const json file = json::parse(pf::test::readFile(data + "/settings.json"));
        EXPECT_EQ(file["FirstPreview"], 0) << "flags and progress agree";
    }
}

}  // namespace
