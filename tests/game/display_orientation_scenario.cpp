// Turning the device in a shipped level: the strip and the HUD change layout with the screen,
// and the rotation lock keeps the screen as it is.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace {

using nlohmann::json;

json widget(const json& dump, const std::string& text) {
    for (auto& w : dump["gui"])
        if (w["text"] == text) return w;
    return nullptr;
}

TEST(OrientationScenario, LayoutFollowsTheDeviceUntilLocked) {
    const std::string dir = pf::test::tempDir();
    pf::test::writeFile(dir + "/input.jsonl", R"({"frame": 5, "device": "portrait"}
{"frame": 10, "dump": ")" + dir + R"(/portrait.json"}
{"frame": 12, "click": "R"}
{"frame": 20, "device": "landscape-right"}
)");
    auto r = pf::test::runGame({"--headless", "--data-dir", pf::test::tempDir(), "--scene", "2", "--size", "1280x720",
                                "--frames", "30", "--input", dir + "/input.jsonl"});
    ASSERT_EQ(r.status, 0) << r.output;
    const json portrait = json::parse(pf::test::readFile(dir + "/portrait.json"));
    EXPECT_EQ(portrait["display"]["width"], 720);
    EXPECT_EQ(portrait["display"]["height"], 1280);
    // Portrait: the strip is a row along the top, "<" first at x = 10, y = bttnW + 10 = 0.075 H + 10.
    const json prev = widget(portrait, "<");
    ASSERT_FALSE(prev.is_null());
    EXPECT_NEAR(prev["rect"][0].get<double>(), 10.0, 1e-3);
    EXPECT_NEAR(prev["rect"][1].get<double>(), 0.075 * 1280 + 10, 1e-3);
    // The HUD is a row along the bottom: "M" at y = H - 1.2 x 0.19 W.
    EXPECT_NEAR(widget(portrait, "M")["rect"][1].get<double>(), 1280 - 1.2 * 0.19 * 720, 1e-3);

    // Locked in portrait: turning the device to landscape leaves the screen and the layout.
    EXPECT_EQ(r.dump["statics"]["RotationController.Locked"], true);
    EXPECT_EQ(r.dump["display"]["width"], 720);
    EXPECT_EQ(widget(r.dump, "R")["textColor"], json({0.5, 0.5, 0.5, 1.0}));
    EXPECT_NEAR(widget(r.dump, "<")["rect"][0].get<double>(), 10.0, 1e-3);
}

}  // namespace
