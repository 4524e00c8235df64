// The back key in a shipped level: the first press opens the exit panel, the second quits.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace {

TEST(BackKeyScenario, FirstPressOpensExitPanelSecondQuits) {
    const std::string dir = pf::test::tempDir();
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
    bool exitShown = false;
    for (auto& o : open["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "Exit") exitShown = o["active"].get<bool>();
    EXPECT_TRUE(exitShown);
    EXPECT_LE(r.dump["frame"].get<int>(), 22) << "the second press quits";
}

}  // namespace
