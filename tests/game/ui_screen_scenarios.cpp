// Screens through the game binary with the shipped levels: the bomb icons keep the palette's
// colour through their blink, a level starts unpaused after a restart from the open pause menu,
// the out-of-bombs panel stays shut once the level is won, and the victory button follows a turn
// of the screen.
#include <gtest/gtest.h>

#include <set>

#include "support/GameRuns.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

using nlohmann::json;

const json kSeen = {{"T1", " "}, {"T2", " "}};

const json* object(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}
const json* component(const json& dump, const std::string& path, const std::string& type) {
    if (const json* o = object(dump, path))
        for (auto& c : (*o)["components"])
            if (c["type"] == type) return &c["fields"];
    return nullptr;
}
const json* widget(const json& dump, const std::string& text) {
    for (auto& w : dump["gui"])
        if (w["text"] == text) return &w;
    return nullptr;
}
std::string at(int frame, const json& action) {
    json j = action;
    j["frame"] = frame;
    return j.dump();
}
std::vector<std::string> levelScript(const std::string& name) {
    return scriptLines(std::string(PF_SOURCE_DIR) + "/tests/levels/" + name);
}

// The blink at level start changes the alpha only: the rgb stays the palette's bombs colour in every
// frame after the palette's first frame, whichever palette the scene drew.
TEST(ScreenScenario, BombIconsKeepThePaletteColourThroughTheBlink) {
    std::set<int> palettes;
    for (int seed = 0; seed < 12 && palettes.size() < 3; ++seed) {
        std::vector<int> frames;
        for (int f = 2; f <= 50; f += 2) frames.push_back(f);
        auto dumps = playDumps(kSeen, {}, frames, 52, {"--scene", "2", "--seed", std::to_string(seed)});
        ASSERT_EQ(dumps.size(), frames.size());
        const json* palette = component(dumps[2], "Palette", "js_colorPalette");
        ASSERT_NE(palette, nullptr);
        const int index = (*palette)["ActivePaletteIndex"];
        palettes.insert(index);
        const json colour = (*palette)["BombsColor"][index];
        bool blinked = false;
        for (auto& [f, d] : dumps) {
            const json* bombs = object(d, "_Varnholt/3DBombs");
            ASSERT_NE(bombs, nullptr);
            const json c = (*bombs)["drawColor"];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(c[i].get<double>(), colour[i].get<double>(), 1e-6)
                    << "seed " << seed << ", palette " << index << ", frame " << f << ", channel " << i;
            blinked |= c[3].get<double>() == 0.0;
        }
        EXPECT_TRUE(blinked) << "seed " << seed << ": the icons never blinked";
        EXPECT_EQ((*object(dumps[50], "_Varnholt/3DBombs"))["drawColor"][3], 1.0) << "seed " << seed;
    }
    EXPECT_EQ(palettes.size(), 3u);
}

// Restarting, or changing the level, while the pause menu is open: the new scene starts with the
// menu shut and the flag clear, and the first "^" opens the menu.
TEST(ScreenScenario, ALevelStartsUnpausedAfterLeavingThePauseMenuOpen) {
    struct Way {
        const char* what;
        std::string leave;
    };
    for (const Way& way : {Way{"restart", at(40, {{"click", "e"}})}, Way{"level button", at(40, {{"click", "1"}})}}) {
        auto d = playDumps(kSeen, {at(20, {{"click", "^"}}), way.leave, at(70, {{"click", "^"}})}, {30, 60, 80}, 82,
                           {"--scene", "2", "--size", "1280x720"});
        ASSERT_EQ(d.size(), 3u) << way.what;
        auto paused = [&](int f) { return (*component(d[f], "MusicManager", "js_MusicManager"))["paused"].get<bool>(); };
        auto menuOpen = [&](int f) {
            return (*object(d[f], "_Varnholt/PauseMenu/bgQuad"))["activeInHierarchy"].get<bool>();
        };
        EXPECT_TRUE(paused(30) && menuOpen(30)) << way.what;
        EXPECT_FALSE(paused(60)) << way.what << ": the new scene starts paused";
        EXPECT_FALSE(menuOpen(60)) << way.what;
        EXPECT_TRUE(paused(80) && menuOpen(80)) << way.what << ": the first \"^\" did not open the menu";
    }
}

// Level 1's second shot is its last bomb and wins: the out-of-bombs panel is shut under the
// victory button. When the last bomb loses, the panel still shows.
TEST(ScreenScenario, NoOutOfBombsPanelOnceTheLevelIsWon) {
    std::vector<int> frames;
    for (int f = 310; f <= 640; f += 10) frames.push_back(f);
    auto won = playDumps(kSeen, levelScript("level01_win.jsonl"), frames, 642, {"--size", "1280x720"});
    int victories = 0;
    for (auto& [f, d] : won) {
        if (!widget(d, "LEVEL CLEARED!") && !widget(d, "NEXT LEVEL")) continue;
        ++victories;
        EXPECT_FALSE((*object(d, "TutorialOutOfBombs"))["activeInHierarchy"].get<bool>()) << "frame " << f;
    }
    EXPECT_GT(victories, 0);
    auto lost = playDumps(kSeen, levelScript("level01_lose.jsonl"), {310}, 312, {"--size", "1280x720"});
    ASSERT_TRUE(lost.count(310));
    EXPECT_TRUE((*object(lost[310], "TutorialOutOfBombs"))["activeInHierarchy"].get<bool>());
}

// The victory button is sized from the screen it is drawn on: after a turn to portrait it spans
// 0.6 of the narrower width, centred, inside the screen.
TEST(ScreenScenario, VictoryButtonFollowsATurnOfTheScreen) {
    auto lines = levelScript("level01_win.jsonl");
    lines.push_back(at(560, {{"device", "portrait"}}));
    auto d = playDumps(kSeen, lines, {550, 580}, 582, {"--size", "1280x720"});
    ASSERT_EQ(d.size(), 2u);
    for (auto [f, W, H] : {std::tuple{550, 1280.0, 720.0}, std::tuple{580, 720.0, 1280.0}}) {
        const json* b = widget(d[f], "LEVEL CLEARED!");
        if (!b) b = widget(d[f], "NEXT LEVEL");
        ASSERT_NE(b, nullptr) << "frame " << f;
        const json& r = (*b)["rect"];
        EXPECT_NEAR(r[0].get<double>(), W / 2 - 0.3 * W, 1e-3) << "frame " << f;
        EXPECT_NEAR(r[2].get<double>(), 0.6 * W, 1e-3) << "frame " << f;
        EXPECT_NEAR(r[3].get<double>(), 0.125 * H, 1e-3) << "frame " << f;
    }
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

// Clearing the last level not yet cleared shows the closing panel instead of the victory button,
// with the count of levels cleared; its buttons replay from level 1 or start a random level. A
// cleared game played again gets the button as before. The last level is the build list's last,
// played by its winning script; the frames count from that script's last shot.
TEST(ScreenScenario, TheLastLevelClearedClosesTheGameWithAPanel) {
    const json build = json::parse(readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"));
    const int levels = static_cast<int>(build["scenes"].size());
    const std::string file = build["scenes"].back().get<std::string>();
    const std::string name = file.substr(file.rfind('/') + 1, file.rfind('.') - file.rfind('/') - 1);
    const json stored = {{"T1", " "},           {"T2", " "},           {"Card_striker", " "}, {"Card_zones", " "},
                         {"Card_arrow", " "},   {"Card_bomb", " "},    {"Card_mark", " "},
                         {"LevelProgress", levels - 1}};
    auto lines = levelScript(name + "_win.jsonl");
    const int won = json::parse(lines.back())["frame"].get<int>() + 338;  // the verdict and its button are up
    auto d = playDumps(stored, lines, {won}, won + 2, {"--size", "1280x720"});
    ASSERT_TRUE(d.count(won));
    EXPECT_EQ(d[won]["scene"]["index"], levels - 1);
    EXPECT_FALSE(widget(d[won], "LEVEL CLEARED!") || widget(d[won], "NEXT LEVEL")) << "the victory button shows";
    const std::string cleared = "Levels cleared: " + std::to_string(levels) + " of " + std::to_string(levels) + "\n";
    const json* count = nullptr;
    for (auto& w : d[won]["gui"])
        if (w["kind"] == "label" && w["text"].get<std::string>().rfind(cleared, 0) == 0) count = &w;
    EXPECT_NE(count, nullptr) << "no count of the levels cleared";
    ASSERT_NE(widget(d[won], "Play from level 1"), nullptr);
    ASSERT_NE(widget(d[won], "Random level"), nullptr);

    auto replay = lines;
    replay.push_back(at(won + 10, {{"click", "Play from level 1"}}));
    auto r = playDumps(stored, replay, {won + 20}, won + 22, {"--size", "1280x720"});
    ASSERT_TRUE(r.count(won + 20));
    EXPECT_EQ(r[won + 20]["scene"]["index"], 0);
    EXPECT_EQ(r[won + 20]["settings"]["LevelProgress"], levels);

    auto random = lines;
    random.push_back(at(won + 10, {{"click", "Random level"}}));
    auto q = playDumps(stored, random, {won + 15}, won + 17, {"--size", "1280x720"});
    ASSERT_TRUE(q.count(won + 15));
    EXPECT_EQ((*object(q[won + 15], "Announcement"))["text"], "Random level") << "the random-level sequence did not start";

    // Everything cleared already: the level played again leads on with the button.
    json done = stored;
    done["LevelProgress"] = levels;
    auto again = playDumps(done, lines, {won}, won + 2, {"--size", "1280x720", "--scene", std::to_string(levels - 1)});
    ASSERT_TRUE(again.count(won));
    EXPECT_TRUE(widget(again[won], "LEVEL CLEARED!") || widget(again[won], "NEXT LEVEL"));
}

// A teaching card opens the first time its level is played, after the level's tutorial panel, is
// stored under its key, closes on OK and does not open again; a progress reset forgets it.
TEST(ScreenScenario, ATeachingCardShowsOnceAfterTheTutorial) {
    auto shown = [](const json& dump, const std::string& card) {
        return (*object(dump, card + "/panel"))["activeInHierarchy"].get<bool>();
    };
    // Level 2 on a first run: its tutorial panel first, then the card of the white mark.
    auto first = playDumps(json{{"T1", " "}}, {at(20, {{"click", "Let's go"}}), at(40, {{"click", "OK"}})},
                           {10, 30, 50}, 52, {"--scene", "1", "--size", "1280x720"});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FALSE(shown(first[10], "Card_mark")) << "the card opened over the tutorial panel";
    EXPECT_TRUE(shown(first[30], "Card_mark"));
    EXPECT_EQ(first[30]["settings"]["Card_mark"], " ");
    EXPECT_FALSE(shown(first[50], "Card_mark"));
    // Shown before: it stays shut, while a level that brings another thing shows its own card.
    auto later = playDumps(json{{"T1", " "}, {"T2", " "}, {"Card_mark", " "}}, {}, {10}, 12, {"--scene", "1"});
    EXPECT_FALSE(shown(later[10], "Card_mark"));
    auto zones = playDumps(json{{"T1", " "}, {"T2", " "}}, {}, {10}, 12, {"--scene", "2"});
    EXPECT_TRUE(shown(zones[10], "Card_zones"));
    // The reset from the pause menu forgets the cards with the tutorial marks.
    auto reset = playDumps(json{{"T1", " "}, {"T2", " "}, {"Card_zones", " "}},
                           {at(10, {{"click", "^"}}), at(20, {{"click", "Reset Progress"}}), at(30, {{"click", "Reset"}})},
                           {40}, 42, {"--scene", "2", "--size", "1280x720"});
    ASSERT_TRUE(reset.count(40));
    EXPECT_FALSE(reset[40]["settings"].contains("Card_zones"));
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

// While a press on the board aims, the ring lies at the snapped point as wide as the blast and the
// touch cross stands there too; without a press the ring is not drawn.
TEST(ScreenScenario, TheAimRingShowsTheBlastsReachWhileAiming) {
    const std::vector<std::string> lines = {at(60, {{"pointer", {{"world", {-1.8, 0, -0.9}}}}}), at(60, {{"down", "Fire1"}}),
                                            at(70, {{"up", "Fire1"}})};
    auto d = playDumps(kSeen, lines, {50, 65}, 72, {"--scene", "2", "--size", "1280x720"});
    ASSERT_EQ(d.size(), 2u);
    auto ringEnabled = [&](int f) {
        for (auto& c : (*object(d[f], "AimRing"))["components"])
            if (c["type"] == "MeshRenderer") return c["enabled"].get<bool>();
        return false;
    };
    EXPECT_FALSE(ringEnabled(50));
    ASSERT_TRUE(ringEnabled(65));
    const json& ring = *object(d[65], "AimRing");
    const double radius = (*component(d[65], "_Varnholt/blast", "js_Click"))["radius"];
    EXPECT_NEAR(ring["position"][0].get<double>(), -2.0, 1e-4);
    EXPECT_NEAR(ring["position"][2].get<double>(), -1.0, 1e-4);
    EXPECT_NEAR(ring["scale"][0].get<double>(), 2 * radius, 1e-4);
    EXPECT_NEAR(ring["scale"][2].get<double>(), 2 * radius, 1e-4);
    const json& cross = *object(d[65], "TouchCrosshair");
    EXPECT_NEAR(cross["position"][0].get<double>(), -2.0, 1e-4);
    EXPECT_NEAR(cross["position"][2].get<double>(), -1.0, 1e-4);
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

const json* play(const json& dump, const std::string& clip) {
    const json* last = nullptr;
    for (auto& s : dump["sounds"])
        if (s["clip"] == clip) last = &s;
    return last;
}
bool sounding(const json& dump, const std::string& clip) {
    for (auto& v : dump["audio"]["voices"])
        if (v["clip"] == clip) return true;
    return false;
}

// Muted means silent from the first frame, and nothing asked for while the sound is off plays
// once it is back on: the blast of a shot fired with the sound off never sounds, nor does the rest
// of a blast cut short by the sound switch.
TEST(ScreenScenario, MutedMeansSilentAndNothingQueuedPlaysLater) {
    const std::vector<std::string> shot = levelScript("level03_win.jsonl");  // one blast at frame 60
    json musicOff = kSeen, soundOff = kSeen;
    musicOff["M_Mute"] = 0;
    soundOff["S_Mute"] = 0;

    auto m = playDumps(musicOff, {}, {30}, 32, {"--scene", "2", "--size", "1280x720"});
    ASSERT_EQ(m.size(), 1u);
    int tracks = 0;
    for (auto& p : m[30]["sounds"])
        if (p["source"] == "MusicManager") {
            ++tracks;
            EXPECT_EQ(p["frame"], 0);
            EXPECT_FALSE(p["audible"].get<bool>()) << "the music sounds with the music off: " << p.dump();
        }
    EXPECT_EQ(tracks, 1);

    // Sound off at launch, a shot, then the sound switched on.
    auto lines = shot;
    lines.push_back(at(90, {{"click", "S"}}));
    auto s = playDumps(soundOff, lines, {64, 100}, 102, {"--scene", "2", "--size", "1280x720"});
    ASSERT_EQ(s.size(), 2u);
    ASSERT_NE(play(s[64], "sounds/blast.wav"), nullptr) << "no shot";
    EXPECT_FALSE((*play(s[64], "sounds/blast.wav"))["audible"].get<bool>());
    EXPECT_FALSE(sounding(s[64], "sounds/blast.wav"));
    EXPECT_FALSE(s[100]["audio"]["paused"].get<bool>()) << "the sound did not come back on";
    EXPECT_FALSE(sounding(s[100], "sounds/blast.wav")) << "the blast fired while muted plays late";
    for (auto& p : s[100]["sounds"])
        if (p["frame"].get<int>() < 91) EXPECT_FALSE(p["audible"].get<bool>()) << p.dump();

    // Sound on: the blast sounds; switched off and on again while it sounds, it does not go on.
    lines = shot;
    lines.push_back(at(64, {{"click", "S"}}));
    lines.push_back(at(68, {{"click", "S"}}));
    auto c = playDumps(kSeen, lines, {64, 72}, 74, {"--scene", "2", "--size", "1280x720"});
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE((*play(c[64], "sounds/blast.wav"))["audible"].get<bool>());
    EXPECT_TRUE(sounding(c[64], "sounds/blast.wav"));
    EXPECT_FALSE(c[72]["audio"]["paused"].get<bool>());
    EXPECT_FALSE(sounding(c[72], "sounds/blast.wav")) << "the blast cut by the sound switch goes on";
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

// The pause menu holds the board's game time: nothing moves, no physics step is taken and no
// verdict falls while it is open (the slow-motion button pressed behind it included), and the
// board goes on exactly where it was, so a level won or lost without a pause is won or lost alike
// with one, step for step. The menu's own buttons work while it holds the board.
TEST(ScreenScenario, ThePauseMenuHoldsTheBoardAndResumesWhereItWas) {
    constexpr int kOpen = 70, kClose = 370, kShift = kClose - kOpen;  // held from kOpen + 3 to kClose + 2
    const std::vector<int> compared = {100, 130, 160, 190, 250};
    for (const char* script : {"level07_win.jsonl", "level07_lose.jsonl"}) {
        const auto shot = levelScript(script);  // one blast at frame 60, the pieces fly at kOpen
        auto plain = playDumps(kSeen, shot, compared, 252, {"--scene", "6", "--size", "1280x720"});
        auto lines = shot;
        for (const auto& line : {at(kOpen, {{"click", "^"}}), at(150, {{"down", "Fire2"}}),
                                 at(250, {{"up", "Fire2"}}), at(kClose, {{"click", "^"}})})
            lines.push_back(line);
        std::vector<int> frames = {kOpen + 5, 200, kClose + 2};
        for (int f : compared) frames.push_back(f + kShift);
        auto paused = playDumps(kSeen, lines, frames, 252 + kShift, {"--scene", "6", "--size", "1280x720"});
        ASSERT_EQ(plain.size(), compared.size()) << script;
        ASSERT_EQ(paused.size(), frames.size()) << script;

        const json& first = paused[kOpen + 5];
        EXPECT_TRUE((*component(first, "MusicManager", "js_MusicManager"))["paused"].get<bool>()) << script;
        EXPECT_TRUE(first["timeHeld"].get<bool>()) << script;
        for (int f : {200, kClose + 2}) {
            EXPECT_EQ(paused[f]["fixedSteps"], first["fixedSteps"]) << script << ": a physics step behind the menu";
            EXPECT_EQ(paused[f]["stateHash"], first["stateHash"]) << script << ": the board moved behind the menu";
            EXPECT_EQ(paused[f]["time"], first["time"]) << script;
        }
        EXPECT_NE(plain[100]["stateHash"], plain[130]["stateHash"]) << script << ": the pieces were not in flight";

        bool verdict = false;
        for (int f : compared) {
            const json& a = plain[f];
            const json& b = paused[f + kShift];
            EXPECT_FALSE(b["timeHeld"].get<bool>()) << script;
            EXPECT_EQ(b["fixedSteps"], a["fixedSteps"]) << script << ", frame " << f;
            EXPECT_EQ(b["stateHash"], a["stateHash"]) << script << ", frame " << f << ": not resumed where it was";
            EXPECT_EQ(b["timeScale"], a["timeScale"]) << script << ", frame " << f;
            const json ja = dumpFields(a, "uiBombs", "js_uiBomb"), jb = dumpFields(b, "uiBombs", "js_uiBomb");
            for (const char* key : {"sw_CallWin", "sw_CallLoss", "bombAmmount"}) EXPECT_EQ(jb[key], ja[key]) << script << " " << key;
            verdict |= ja["sw_CallWin"] == false || ja["sw_CallLoss"] == false;
        }
        EXPECT_TRUE(verdict) << script << ": no verdict among the frames compared";
    }

    // The level strip's random-level button works from the open menu (its waits are real time).
    auto random = playDumps(kSeen, {at(20, {{"click", "^"}}), at(40, {{"click", "?"}})}, {30, 90}, 92,
                            {"--scene", "6", "--size", "1280x720"});
    ASSERT_EQ(random.size(), 2u);
    EXPECT_TRUE(random[30]["timeHeld"].get<bool>());
    EXPECT_EQ(random[90]["scene"]["index"], 0) << "the random level did not load behind the held board";
    EXPECT_FALSE(random[90]["timeHeld"].get<bool>()) << "the new level starts held";
}

}  // namespace
}  // namespace pf::test
