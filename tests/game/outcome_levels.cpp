// Every shipped level played headless from its stored scripts: the winning one must end in the
// judge's victory, the losing one in its defeat.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "support/TestWorld.h"

using nlohmann::json;

namespace {

// The counter's fields from a dump, or null when the scene has no counter.
json counterFields(const json& dump) { return pf::test::dumpFields(dump, "uiBombs", "js_uiBomb"); }

struct Outcome {
    bool won = false;
    bool lost = false;
    std::string output;
};

std::string levelScript(const std::string& name) {
    std::string text = pf::test::readFile(std::string(PF_SOURCE_DIR) + "/tests/levels/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// Plays a level from a script's text, dumping every `dumpEvery` frames: the defeat sequence
// reloads the level, so the decision is read from the dumps taken before that. With no periodic
// dumps (0), the decision is read from the final dump's record of the sounds: the victory and
// defeat sequences each start with their activator's sound. Unless it is a first launch, the
// tutorials are marked as seen.
Outcome playText(int scene, std::string script, int frames, double dt, int dumpEvery, bool firstLaunch = false) {
    std::string dir = pf::test::tempDir();
    std::filesystem::create_directories(dir + "/data");
    if (!firstLaunch) pf::test::writeFile(dir + "/data/settings.json", R"({"T1": " ", "T2": " "})");
    for (int f = dumpEvery; dumpEvery > 0 && f < frames; f += dumpEvery)
        script += json({{"frame", f}, {"dump", dir + "/dump" + std::to_string(f) + ".json"}}).dump() + "\n";
    pf::test::writeFile(dir + "/script.jsonl", pf::test::inFrameOrder(script));
    char dtText[32];
    std::snprintf(dtText, sizeof dtText, "%.9f", dt);
    auto run = pf::test::runGame({"--headless", "--data-dir", dir + "/data", "--scene", std::to_string(scene),
                                  "--input", dir + "/script.jsonl", "--frames", std::to_string(frames), "--dt",
                                  dtText});
    Outcome out;
    out.output = run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    if (dumpEvery == 0 && run.dump.is_object()) {
        for (auto& sound : run.dump["sounds"]) {
            if (sound["source"] == "fx_effectWin") out.won = true;
            if (sound["source"] == "fx_effectLoss") out.lost = true;
        }
    }
    for (int f = dumpEvery; dumpEvery > 0 && f < frames; f += dumpEvery) {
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

Outcome play(int scene, const std::string& script, int frames, bool firstLaunch = false) {
    return playText(scene, levelScript(script), frames, 1.0 / 60.0, 10, firstLaunch);
}

// A 60 fps script's lines, in frame order, with extra lines merged in.
std::vector<json> scriptLines(const std::string& text) {
    std::vector<json> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(json::parse(text.substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}
std::string scriptText(std::vector<json> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const json& a, const json& b) { return a["frame"].get<long>() < b["frame"].get<long>(); });
    std::string text;
    for (const json& l : lines) text += l.dump() + "\n";
    return text;
}

// A shipped level: its build index and the name of its scripts, taken from its scene file
// ("scenes/level20.json" plays "level20_win.jsonl"), so that a level keeps its scripts wherever
// the build list puts it.
struct Level {
    int scene;
    std::string name;
};

std::vector<Level> shippedLevels() {
    const json build = json::parse(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"), nullptr, false);
    std::vector<Level> out;
    if (!build.is_object() || !build["scenes"].is_array()) return out;
    for (const json& file : build["scenes"]) {
        const std::string path = file.get<std::string>();
        const std::size_t slash = path.rfind('/') + 1;
        out.push_back({static_cast<int>(out.size()), path.substr(slash, path.rfind('.') - slash)});
    }
    return out;
}

// Frames a session needs: its last line, then the judge's wait and the defeat's reload.
int sessionFrames(const std::string& text) {
    long last = 0;
    for (const json& line : scriptLines(text)) last = std::max(last, line["frame"].get<long>());
    return std::max(900, static_cast<int>(last) + 660);
}

class Levels : public ::testing::TestWithParam<Level> {};

TEST_P(Levels, WinningScriptWinsAndLosingScriptLoses) {
    const Level& l = GetParam();
    const std::string& name = l.name;
    Outcome win = play(l.scene, name + "_win.jsonl", sessionFrames(levelScript(name + "_win.jsonl")));
    EXPECT_TRUE(win.won) << name << " win script\n" << win.output;
    EXPECT_FALSE(win.lost) << name << " win script";
    Outcome lose = play(l.scene, name + "_lose.jsonl", sessionFrames(levelScript(name + "_lose.jsonl")));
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

// The verdict depends on the shots alone: every session keeps its outcome at other frame rates
// (frames scaled to the same game times) and with slow motion pressed around each shot.
TEST_P(Levels, VerdictHoldsAtAnyFrameRateAndWithSlowMotion) {
    const Level& l = GetParam();
    const std::string& name = l.name;
    struct Variant {
        double fps;
        int slowOffset;  // Fire2 goes down this many frames from each shot's press and is held 30
        bool slow;
    } variants[] = {{30, 0, false}, {120, 0, false}, {144, 0, false}, {240, 0, false},
                    {60, -3, true}, {60, 0, true},   {60, 1, true},   {60, 3, true}};
    for (const char* session : {"_win.jsonl", "_lose.jsonl"}) {
        const bool winning = session[1] == 'w';
        const std::string text = levelScript(name + session);
        const std::vector<json> lines = scriptLines(text);
        for (const Variant& v : variants) {
            const double scale = v.fps / 60.0;
            std::vector<json> out;
            for (json line : lines) {
                const long f = line["frame"].get<long>();
                line["frame"] = std::lround(static_cast<double>(f) * scale);
                if (v.slow && line.contains("down") && line["down"] == "Fire1") {
                    out.push_back({{"frame", f + v.slowOffset}, {"down", "Fire2"}});
                    out.push_back({{"frame", f + v.slowOffset + 30}, {"up", "Fire2"}});
                }
                out.push_back(line);
            }
            // Slow motion stretches the session: give it the game time it would have had.
            const int frames = static_cast<int>(std::lround(sessionFrames(text) * scale)) + (v.slow ? 200 : 0);
            SCOPED_TRACE(name + session + " at " + std::to_string(v.fps) + " fps" +
                         (v.slow ? ", slow motion at " + std::to_string(v.slowOffset) : ""));
            Outcome o = playText(l.scene, scriptText(out), frames, 1.0 / v.fps, 0);
            EXPECT_EQ(o.won, winning) << o.output;
            EXPECT_EQ(o.lost, !winning) << o.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, Levels, ::testing::ValuesIn(shippedLevels()),
                         [](const auto& tc) { return tc.param.name; });

}  // namespace
