// Every shipped level's golden replay (the solver's most forgiving solution) still wins and
// reaches the same state: a change that moves a level's physics shows here, and is re-recorded
// on purpose with `make golden`. The solver finds each level's par again.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

using nlohmann::json;

namespace {

json golden() {
    return json::parse(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/tests/levels/golden/golden.json"), nullptr,
                       false);
}

class Golden : public ::testing::TestWithParam<int> {
protected:
    json entry() {
        const json all = golden();
        EXPECT_TRUE(all.is_array());
        for (auto& e : all)
            if (e["scene"] == GetParam()) return e;
        ADD_FAILURE() << "no golden entry for scene " << GetParam();
        return json::object();
    }
};

TEST_P(Golden, ReplayWinsAndReachesTheRecordedState) {
    const json e = entry();
    ASSERT_TRUE(e.contains("replay"));
    const std::string data = pf::test::tempDir();
    pf::test::writeFile(data + "/settings.json", R"({"T1": " ", "T2": " "})");
    auto r = pf::test::runGame({"--headless", "--language", "English", "--scene", std::to_string(GetParam()),
                                "--data-dir", data, "--input",
                                std::string(PF_SOURCE_DIR) + "/tests/levels/golden/" + e["replay"].get<std::string>(),
                                "--frames", std::to_string(e["frames"].get<int>())});
    ASSERT_EQ(r.status, 0) << r.output;
    bool won = false, lost = false;
    for (auto& sound : r.dump["sounds"]) {
        if (sound["source"] == "fx_effectWin") won = true;
        if (sound["source"] == "fx_effectLoss") lost = true;
    }
    EXPECT_TRUE(won && !lost) << r.output;
    EXPECT_EQ(r.dump["stateHash"], e["stateHash"]) << "the level's physics moved: if on purpose, run make golden";
}

TEST_P(Golden, SolverFindsTheParAgain) {
    const json e = entry();
    ASSERT_TRUE(e.contains("par"));
    const int par = e["par"].get<int>();
    const std::string cmd = std::string("'") + PF_SOLVER + "' --scene " + std::to_string(GetParam()) +
                            " --max-bombs " + std::to_string(par) + " --first --no-margins --jobs 4";
    const auto r = pf::test::runCommand(cmd);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(": par " + std::to_string(par) + " of "), std::string::npos) << r.output;
}

// The stars of a level are judged by the par in the build list: it must be the par the golden
// replays were proven with, level by level, so a level changed without its par shows here.
TEST(GoldenPar, BuildListParIsTheGoldenParOfEveryLevel) {
    const json build = json::parse(pf::test::readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"));
    ASSERT_TRUE(build.contains("par")) << "content/build.json gives no par";
    const json& par = build["par"];
    ASSERT_EQ(par.size(), build["scenes"].size());
    std::vector<bool> seen(par.size(), false);
    for (const auto& e : golden()) {
        const int scene = e["scene"].get<int>();
        ASSERT_GE(scene, 0);
        ASSERT_LT(scene, static_cast<int>(par.size())) << "a golden entry for a scene the build list lacks";
        EXPECT_EQ(par[static_cast<std::size_t>(scene)], e["par"]) << "level " << scene + 1 << " (scene " << scene << ")";
        seen[static_cast<std::size_t>(scene)] = true;
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no golden par for scene " << i;
}

std::vector<int> goldenScenes() {
    std::vector<int> scenes;
    const json all = golden();
    if (all.is_array())
        for (auto& e : all) scenes.push_back(e["scene"].get<int>());
    return scenes;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Golden, ::testing::ValuesIn(goldenScenes()),
                         [](const auto& tc) { return "level" + std::to_string(tc.param + 1); });

}  // namespace
