// The whole loop through the headless game binary with the shipped levels: victory and its
// button, defeat and its reload, a chain of bomb checkers, the pause menu and the version text,
// the back key and quitting, the first-launch tutorial, and the progress reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/TestWorld.h"

namespace pf::test {
namespace {

using nlohmann::json;

// A session: its data folder, the script it plays and the dumps it takes every `every` frames.
struct Session {
    std::string dir = tempDir();
    std::string data = dir + "/data";
    Session() { std::filesystem::create_directories(data); }
    void settings(const json& values) const { writeFile(data + "/settings.json", values.dump()); }
    json stored() const { return json::parse(readFile(data + "/settings.json"), nullptr, false); }

    RunResult run(const std::vector<std::string>& lines, int frames, int every = 0,
                  std::vector<std::string> extra = {}) {
        std::string text;
        for (auto& l : lines) text += l + "\n";
        for (int f = every; every > 0 && f < frames; f += every)
            text += json({{"frame", f}, {"dump", dumpPath(f)}}).dump() + "\n";
        writeFile(dir + "/script.jsonl", inFrameOrder(text));
        std::vector<std::string> args = {"--headless", "--data-dir", data, "--input", dir + "/script.jsonl",
                                         "--frames", std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(args);
    }
    std::string dumpPath(int f) const { return dir + "/dump" + std::to_string(f) + ".json"; }
    json dump(int f) const {
        if (!std::filesystem::exists(dumpPath(f))) return nullptr;
        return json::parse(readFile(dumpPath(f)), nullptr, false);
    }
};

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}
std::vector<std::string> levelScript(const std::string& name) {
    return TextLines(readFile(std::string(PF_SOURCE_DIR) + "/tests/levels/" + name));
}
std::string click(int frame, const std::string& text) { return json({{"frame", frame}, {"click", text}}).dump(); }
std::string key(int frame, const char* kind, const char* button) { return json({{"frame", frame}, {kind, button}}).dump(); }

const json* object(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}
json fields(const json& dump, const std::string& type) {
    for (auto& o : dump["objects"])
        for (auto& c : o["components"])
            if (c["type"] == type) return c["fields"];
    return nullptr;
}
const json* widget(const json& dump, const std::string& text) {
    for (auto& w : dump["gui"])
        if (w["text"] == text) return &w;
    return nullptr;
}
// A key of a dump entry that a lookup above may not have found: null then, so the comparison
// fails and names what it expected instead of the test crashing.
json field(const json* entry, const char* key) {
    return entry && entry->is_object() && entry->contains(key) ? (*entry)[key] : json();
}
void expectRect(const json* w, std::vector<float> r, const std::string& what) {
    ASSERT_NE(w, nullptr) << what;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*w)["rect"][i].get<float>(), r[i], 0.01f) << what << " [" << i << "]";
}
int soundFrame(const json& dump, const std::string& clip) {
    for (auto& s : dump["sounds"])
        if (s["clip"] == clip) return s["frame"];
    return -1;
}
const json kSeen = {{"T1", " "}, {"T2", " "}};

// The victory button's three destinations, played from the shipped solutions.
struct Destination {
    const char* name;
    int scene;
    const char* script;
    int loaded;  // the scene the button leads to
};

class VictoryScenario : public ::testing::TestWithParam<Destination> {};

TEST_P(VictoryScenario, ButtonLeadsOn) {
    const auto& c = GetParam();
    Session s;
    s.settings(kSeen);
    std::vector<std::string> lines = levelScript(c.script);
    auto first = s.run(lines, 900, 10, {"--scene", std::to_string(c.scene)});
    ASSERT_EQ(first.status, 0) << first.output;
    // The frame in which the button first shows, and its text over time.
    std::optional<int> shown;
    for (int f = 10; f < 900 && !shown; f += 10)
        if (json d = s.dump(f); !d.is_null() && widget(d, "LEVEL CLEARED!")) shown = f;
    ASSERT_TRUE(shown) << "no victory in " << c.script;
    const json at = s.dump(*shown);
    expectRect(widget(at, "LEVEL CLEARED!"), {256, 450, 768, 90}, "victory button");
    // Nothing is drawn over the button (the last scene ahead of the progress drew an empty label
    // in the button's style, which hid its text).
    for (auto& w : at["gui"])
        EXPECT_FALSE(w["kind"] == "label" && w["rect"] == field(widget(at, "LEVEL CLEARED!"), "rect")) << c.name;
    // "LEVEL CLEARED!" for 1.5 s after it shows, then "NEXT LEVEL" for 2 s.
    const int sound = soundFrame(at, "sounds/victory.wav");
    ASSERT_GT(sound, 0);
    auto textAt = [&](int frame) -> std::string {
        json d = s.dump(frame);
        if (d.is_null()) return "?";
        if (widget(d, "LEVEL CLEARED!")) return "LEVEL CLEARED!";
        if (widget(d, "NEXT LEVEL")) return "NEXT LEVEL";
        return "";
    };
    const int base = (sound + 9) / 10 * 10;  // first dump at or after the call
    EXPECT_EQ(textAt(base + 60), "LEVEL CLEARED!");
    EXPECT_EQ(textAt(base + 130), "NEXT LEVEL");
    EXPECT_EQ(textAt(base + 230), "NEXT LEVEL");
    EXPECT_EQ(textAt(base + 250), "LEVEL CLEARED!");

    // Press it and see where it leads (a fresh session from the same stored state).
    Session again;
    again.settings(kSeen);
    lines.push_back(click(base + 150, "NEXT LEVEL"));
    auto second = again.run(lines, base + 220, 0, {"--scene", std::to_string(c.scene)});
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.dump["scene"]["index"], c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, VictoryScenario,
    ::testing::Values(Destination{"next_scene", 0, "level01_win.jsonl", 1},
                      // Cleared one ahead of the progress (0): the button goes back to the progress.
                      Destination{"progress_level", 1, "level02_win.jsonl", 0},
                      // The last scene: a random cleared level; none is cleared yet, so scene 0.
                      Destination{"last_scene_random", 30, "level30_win.jsonl", 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(DefeatScenario, ReloadsOnce125SecondsAfterTheDefeat) {
    Session s;
    s.settings(kSeen);
    auto r = s.run(levelScript("level01_lose.jsonl"), 900, 1);
    ASSERT_EQ(r.status, 0) << r.output;
    // locker of the defeat activator: true, false from the defeat, true again in the reloaded level.
    std::vector<int> changes;
    std::optional<bool> last;
    for (int f = 1; f < 900; ++f) {
        json d = s.dump(f);
        if (d.is_null()) continue;
        const bool locker = fields(d, "js_EffectLossActivator")["locker"];
        if (last && locker != *last) changes.push_back(f);
        last = locker;
        if (locker == false) {
            EXPECT_EQ(field(object(d, "Announcement"), "text"), "Fail!!!\n\nRestarting");
        }
    }
    ASSERT_EQ(changes.size(), 2u) << "one defeat, one reload, nothing after";
    // 1.25 s at 60 frames a second.
    EXPECT_NEAR(changes[1] - changes[0], 75, 1);
    EXPECT_EQ(r.dump["scene"]["index"], 0);
}

TEST(BombChainScenario, TwoBombsGoOffInTurnAndEachLowersTheBlackCountOnce) {
    Session s;
    s.settings(kSeen);
    auto r = s.run(levelScript("level08_win.jsonl"), 400, 1, {"--scene", "7"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::pair<int, int>> counts;  // (frame, black count) at each change
    std::optional<int> westGone, eastGone;
    for (int f = 1; f < 400; ++f) {
        json d = s.dump(f);
        if (d.is_null() || d["scene"]["index"] != 7) continue;
        const int black = d["statics"]["js_uiBomb.checkers_black_ammount"];
        if (counts.empty() || counts.back().second != black) counts.push_back({f, black});
        if (!westGone && !object(d, "bomb_2")) westGone = f;
        if (!eastGone && !object(d, "bomb_3")) eastGone = f;
    }
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front().second, 7);
    EXPECT_EQ(counts.back().second, 0);
    ASSERT_TRUE(westGone && eastGone);
    EXPECT_LT(*westGone, *eastGone) << "the east bomb only goes off once the west one has thrown it";
    // Each bomb lowers the count as it explodes and vanishes 0.2 s (12 frames) later.
    auto droppedAround = [&](int frame) {
        for (auto& [f, black] : counts)
            if (f >= frame - 1 && f <= frame + 1) return true;
        return false;
    };
    EXPECT_TRUE(droppedAround(*westGone - 12));
    EXPECT_TRUE(droppedAround(*eastGone - 12));
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LT(counts[i].second, counts[i - 1].second);
    EXPECT_EQ(fields(r.dump, "js_uiBomb")["sw_CallWin"], false) << "the chain wins the level";
}

TEST(PauseScenario, MenuRectanglesAndVersionText) {
    for (const char* size : {"1280x720", "1281x720"}) {
        Session s;
        s.settings(kSeen);
        auto r = s.run({click(40, "^")}, 60, 0, {"--size", size});
        ASSERT_EQ(r.status, 0) << r.output;
        const bool odd = std::string(size) == "1281x720";
        expectRect(widget(r.dump, "Reset Progress"), {320, 633.6f, 640, 57.6f}, size);
        expectRect(widget(r.dump, "Credits"), {10, 10, odd ? 1281 / 4.5f : 1280 / 4.5f, 57.6f}, size);
        EXPECT_EQ(field(widget(r.dump, "Reset Progress"), "textColor"), json({1, 0, 0, 1}));
        EXPECT_EQ(field(object(r.dump, "_Varnholt/PauseMenu/VersionText"), "text"), "Piecefall 1.26 (2026)");
    }
}

TEST(ExitScenario, BackKeyOpensTheExitPanelAndASecondPressQuitsWithTheSettingsFlushed) {
    Session s;
    s.settings(kSeen);
    auto r = s.run({click(30, "^"), click(40, "Credits"), key(60, "down", "Back"), key(61, "up", "Back"),
                    json({{"frame", 70}, {"dump", s.dumpPath(70)}}).dump(), key(90, "down", "Back")},
                   600);
    ASSERT_EQ(r.status, 0) << r.output;
    const json open = s.dump(70);
    ASSERT_FALSE(open.is_null());
    EXPECT_NE(widget(open, "Quit"), nullptr) << "the exit panel is open";
    EXPECT_EQ(widget(open, "Close"), nullptr) << "the credits panel was closed";
    EXPECT_EQ(widget(open, "Reset Progress"), nullptr) << "the pause menu was closed";
    EXPECT_LT(r.dump["frame"].get<int>(), 100) << "the second press quit the game";
    const json stored = s.stored();
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["LevelProgress"], 0) << "the quit handlers wrote the progress";
}

TEST(TutorialScenario, FirstLaunchThenRelaunchAfterQuittingDuringPanelTwo) {
    Session s;
    auto first = s.run({click(10, "Next"), json({{"frame", 30}, {"app", "quit"}}).dump()}, 600);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(widget(first.dump, "Black and white"), nullptr) << "quit while panel 2 shows";
    EXPECT_TRUE(first.dump["statics"]["Tutorial1.TutuorialIsActive"].get<bool>());
    EXPECT_EQ(s.stored()["T1"], " ");

    auto second = s.run({}, 30);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_FALSE(second.dump["statics"]["Tutorial1.TutuorialIsActive"].get<bool>());
    for (const char* title : {"Aim and fire", "Black and white", "Your bombs", "Out of bombs"})
        EXPECT_EQ(widget(second.dump, title), nullptr) << title;
    EXPECT_EQ(field(object(second.dump, "TutorialOutOfBombs"), "active"), false);
}

TEST(TutorialScenario, FirstLaunchDemonstrationBlastAtTheCentre) {
    Session s;
    auto r = s.run({click(10, "Next"), click(20, "Next"), click(30, "Show me"),
                    json({{"frame", 40}, {"dump", s.dumpPath(40)}}).dump()},
                   60);
    ASSERT_EQ(r.status, 0) << r.output;
    const json d = s.dump(40);
    ASSERT_FALSE(d.is_null());
    EXPECT_FALSE(d["statics"]["Tutorial1.TutuorialIsActive"].get<bool>());
    const json at = field(object(d, "_Varnholt/blast"), "position");
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0].get<float>(), 0.0f, 1e-5f);
    EXPECT_NEAR(at[1].get<float>(), 0.52f, 1e-5f);
    EXPECT_NEAR(at[2].get<float>(), 0.0f, 1e-5f);
    EXPECT_EQ(fields(d, "js_uiBomb")["bombAmmount"], 1) << "the demonstration took one of the two bombs";
    const int blast = soundFrame(d, "sounds/blast.wav");
    EXPECT_GE(blast, 31);
    EXPECT_LE(blast, 33);
}

TEST(ResetScenario, ResetWipesTheProgressAndARelaunchStaysInTheFirstLevel) {
    Session s;
    s.settings({{"LevelProgress", 3}, {"FirstPreview", 1}, {"SecondPreview", 0}, {"T1", " "}, {"T2", " "},
                {"M_Mute", 0}});
    auto r = s.run({click(40, "^"), click(60, "Reset Progress"), click(80, "Reset")}, 120);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.dump["scene"]["index"], 0);
    EXPECT_TRUE(r.dump["statics"]["Tutorial1.TutuorialIsActive"].get<bool>()) << "the first tutorial shows again";
    EXPECT_NE(widget(r.dump, "Aim and fire"), nullptr);
    const json stored = s.stored();
    EXPECT_EQ(stored["LevelProgress"], 0);
    EXPECT_EQ(stored["FirstPreview"], 0);
    EXPECT_EQ(stored["SecondPreview"], 0);
    EXPECT_FALSE(stored.contains("T2"));
    EXPECT_EQ(stored["M_Mute"], 0) << "the audio switches stay";

    auto relaunch = s.run({}, 30);
    ASSERT_EQ(relaunch.status, 0) << relaunch.output;
    EXPECT_EQ(relaunch.dump["scene"]["index"], 0);
    for (auto& w : relaunch.dump["gui"])
        if (w["text"] == "2" || w["text"] == "3") {
            EXPECT_NE(w["textColor"], json({0, 0, 1, 1}));
        }
}

}  // namespace
}  // namespace pf::test
