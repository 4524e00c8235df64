// The back key in a shipped level: the first press opens the exit panel, the second quits.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace {

// One game run covers both presses: the dump scripted for frame 15 falls between them and shows
// the panel, while the dump returned with the run tells at which frame the game stopped.
TEST(BackKeyScenario, FirstPressOpensExitPanelSecondQuits) {
    const std::string dir = pf::test::tempDir();
    // The raw string is closed and reopened around the dump path to splice in the folder. The key
    // goes up at frame 11 so that frame 20 counts as a new press.
    pf::test::writeFile(dir + "/input.jsonl", R"({"frame": 10, "down": "Back"}
{"frame": 11, "up": "Back"}
{"frame": 15, "dump": ")" + dir + R"(/open.json"}
{"frame": 20, "down": "Back"}
{"frame": 21, "up": "Back"}
)");
    auto r = pf::test::runGame({"--headless", "--data-dir", pf::test::tempDir(), "--scene", "2", "--frames", "200",
                                "--input", dir + "/input.jsonl"});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto open = nlohmann::json::parse(pf::test::readFile(dir + "/open.json"));
    // Stays false when no object carries an Exit component, so a missing panel fails like a closed
    // one.
    bool exitShown = false;
    for (auto& o : open["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "Exit") exitShown = o["active"].get<bool>();
    EXPECT_TRUE(exitShown);
    // The run may last 200 frames, so an ignored second press would end far above 22.
    EXPECT_LE(r.dump["frame"].get<int>(), 22) << "the second press quits";
}

}  // namespace

namespace {

using nlohmann::json;

// Gives -100 when the dump has no such fields, a value that the check for at least one bomb
// rejects.
int bombsLeft(const json& dump) {
    const json fields = pf::test::dumpFields(dump, "uiBombs", "js_uiBomb");
    return fields.is_object() ? fields["bombAmmount"].get<int>() : -100;
}
bool exitShown(const json& dump) {
    for (auto& o : dump["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "Exit") return o["active"].get<bool>();
    return false;
}

// After a shot, Back opens the exit panel; tapping "Stay" closes it and is no shot, even though
// the last shot left the controller armed. A tap whose press and release arrive inside one frame
// still presses the button.
TEST(BackKeyScenario, TappingStayAfterAShotClosesThePanelAndFiresNothing) {
    const std::string dir = pf::test::tempDir();
    // Both runs replay this prefix, so the button position measured in the first still holds in
    // the second.
    const std::string shotAndBack = R"({"frame": 60, "pointer": {"world": [0, 0, 0]}}
{"frame": 60, "down": "Fire1"}
{"frame": 62, "up": "Fire1"}
{"frame": 200, "down": "Back"}
{"frame": 201, "up": "Back"}
)";
    // Each call gets a new data folder, so no run inherits what an earlier one stored. The
    // language is fixed because the button is found by its English text.
    auto game = [&](const std::string& script, int frames) {
        pf::test::writeFile(dir + "/input.jsonl", script);
        const std::string data = pf::test::tempDir();
        pf::test::writeFile(data + "/settings.json", R"({"T1": " ", "T2": " "})");
        auto r = pf::test::runGame({"--headless", "--language", "English", "--data-dir", data, "--scene", "0",
                                    "--frames", std::to_string(frames), "--input", dir + "/input.jsonl"});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.dump;
    };
    // Frame 205 lies after Back is released at 201 and before the tap at 210.
    const json open = game(shotAndBack, 205);
    ASSERT_TRUE(exitShown(open));
    // A bomb must be left over, or a shot fired by the tap could not lower the count.
    const int afterShot = bombsLeft(open);
    ASSERT_GE(afterShot, 1);
    json stay;
    for (auto& w : open["gui"])
        if (w["text"] == "Stay") stay = w["rect"];
    ASSERT_TRUE(stay.is_array()) << "no \"Stay\" button";
    // The rectangle is x, y, width, height: x 100 and width 200 put the tap at 200.
    const double x = stay[0].get<double>() + stay[2].get<double>() / 2;
    const double y = stay[1].get<double>() + stay[3].get<double>() / 2;
    // With 2 the button goes down at 210 and up at 212; with 0 both events carry frame 210, the
    // press written first.
    for (int releaseAfter : {2, 0}) {
        SCOPED_TRACE(releaseAfter ? "a tap of two frames" : "press and release inside one frame");
        const json tap = {{"frame", 210}, {"pointer", {{"px", {x, y}}}}};
        const std::string script = shotAndBack + tap.dump() + "\n" + R"({"frame": 210, "down": "Fire1"})" + "\n" +
                                   json({{"frame", 210 + releaseAfter}, {"up", "Fire1"}}).dump() + "\n";
        const json end = game(script, 300);
        EXPECT_FALSE(exitShown(end)) << "\"Stay\" closes the panel";
        EXPECT_EQ(bombsLeft(end), afterShot) << "the tap spent no bomb";
    }
}

}  // namespace
