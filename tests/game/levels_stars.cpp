// Stars for playing well: what a win earns by the bombs it spent, the best result kept per level
// in the settings, and through the game binary the victory and the level strip that show them.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/levels/Stars.h"
#include "platform/settings/Settings.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(Stars, EarnedByTheBombsSpentAgainstPar) {
    const struct {
        int spent, par, stars;
    } cases[] = {
        {1, 1, 3}, {2, 2, 3},
        {0, 1, 3},  // a win before the last shot counted is still no worse than par
        {2, 1, 2}, {4, 3, 2},
        {3, 1, 1}, {5, 2, 1},
        {1, 0, 0},  // a level without a par earns none
    };
    for (const auto& c : cases)
        EXPECT_EQ(stars::Earned(c.spent, c.par), c.stars) << c.spent << " bombs, par " << c.par;
}

class StarsStore : public TestWorld {};

// The stored best only ever rises, per level, under the level's own number; a damaged value
// counts as none and the next win mends it.
TEST_F(StarsStore, TheBestResultPerLevelIsKept) {
    auto& store = Settings::get();
    const struct {
        const char* what;
        int scene, earned, best;
    } steps[] = {
        {"a first win", 0, 2, 2},   {"a worse win", 0, 1, 2}, {"a better win", 0, 3, 3},
        {"a second worse win", 0, 2, 3}, {"another level", 4, 1, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(stars::Record(s.scene, s.earned), s.best) << s.what;
        EXPECT_EQ(stars::Best(s.scene), s.best) << s.what;
    }
    EXPECT_EQ(store.getInt("Stars_1", -1), 3);
    EXPECT_EQ(store.getInt("Stars_5", -1), 1);
    EXPECT_FALSE(store.has("Stars_2"));
    for (int damaged : {7, -1, 0}) {
        store.setInt("Stars_2", damaged);
        EXPECT_EQ(stars::Best(1), 0) << damaged;
    }
    EXPECT_EQ(stars::Record(1, 1), 1);
    EXPECT_EQ(store.getInt("Stars_2", -1), 1);
    EXPECT_EQ(stars::Row(3), "***");
    EXPECT_EQ(stars::Row(0), "");
}

// Through the binary, each run a launch on the same data folder: a one-level build of three bombs
// and par 1 (a piece at the east edge and a blast that reaches it from the west) is won with one
// bomb, won again with a wasted bomb first, then lost with three wasted bombs. The best stays at
// three while each victory shows the stars of its own win, and a relaunch shows the three in the
// level strip inside the level's button.
class StarsScenario : public ::testing::Test {
protected:
    void SetUp() override {
        content_ = tempDir() + "/content";
        fs::copy(std::string(PF_SOURCE_DIR) + "/content", content_, fs::copy_options::recursive);
        fs::create_directories(content_ + "/scenes/fx");
        fs::copy_file(fixture("stars/edge_three_bombs.json"), content_ + "/scenes/fx/edge_three_bombs.json");
        writeFile(content_ + "/build.json", R"({"scenes": ["scenes/fx/edge_three_bombs.json"], "par": [1]})");
        data_ = tempDir();
        writeFile(data_ + "/settings.json", R"({"T1": " ", "T2": " "})");
    }
    // Shots at (x, z), four seconds apart: time for the pieces to rest between them.
    RunResult play(const std::vector<std::pair<float, float>>& shots, int frames) {
        std::string script;
        int frame = 60;
        for (auto [x, z] : shots) {
            script += json({{"frame", frame}, {"pointer", {{"world", {x, 0, z}}}}}).dump() + "\n";
            script += json({{"frame", frame}, {"down", "Fire1"}}).dump() + "\n";
            script += json({{"frame", frame + 2}, {"up", "Fire1"}}).dump() + "\n";
            frame += 240;
        }
        const std::string path = tempDir() + "/script.jsonl";
        writeFile(path, script);
        RunResult r = runGame({"--headless", "--language", "English", "--content", content_, "--data-dir", data_,
                               "--input", path, "--frames", std::to_string(frames)});
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    static bool heard(const json& dump, const std::string& source) {
        for (const auto& s : dump["sounds"])
            if (s["source"] == source) return true;
        return false;
    }
    static std::vector<json> starLabels(const json& dump) {
        std::vector<json> out;
        for (const auto& w : dump["gui"])
            if (w["style"] == "stars") out.push_back(w);
        return out;
    }
    static json button(const json& dump, const std::string& text) {
        for (const auto& w : dump["gui"])
            if (w["kind"] == "button" && w["text"] == text) return w;
        return nullptr;
    }
    static bool inside(const json& inner, const json& outer) {
        const auto& a = inner["rect"];
        const auto& b = outer["rect"];
        return a[0] >= b[0] && a[1] >= b[1] && a[0].get<float>() + a[2].get<float>() <= b[0].get<float>() + b[2].get<float>() &&
               a[1].get<float>() + a[3].get<float>() <= b[1].get<float>() + b[3].get<float>();
    }
    // The victory's own stars: the stars label that is not inside a level button.
    static std::string victoryStars(const json& dump) {
        const json level = button(dump, "1");
        for (const json& w : starLabels(dump))
            if (level.is_null() || !inside(w, level)) return w["text"];
        return "";
    }
    int storedStars() const {
        const json s = json::parse(readFile(data_ + "/settings.json"));
        return s.value("Stars_1", -1);
    }

    std::string content_, data_;
};

TEST_F(StarsScenario, WinsWithParThenParPlusOneThenALossKeepThreeStarsShownAfterARelaunch) {
    const std::pair<float, float> winning{2.5f, 0.0f}, wasted1{-3.0f, -3.0f}, wasted2{-3.0f, 3.0f}, wasted3{-3.0f, 0.0f};

    RunResult r = play({winning}, 900);
    ASSERT_TRUE(heard(r.dump, "fx_effectWin")) << "the fixture's winning shot no longer wins";
    EXPECT_EQ(victoryStars(r.dump), "***") << "par bombs";
    EXPECT_EQ(storedStars(), 3);

    r = play({wasted1, winning}, 1100);
    ASSERT_TRUE(heard(r.dump, "fx_effectWin"));
    EXPECT_EQ(victoryStars(r.dump), "**") << "par + 1 bombs: the victory shows this win, not the best";
    EXPECT_EQ(storedStars(), 3) << "a worse win keeps the best";

    r = play({wasted1, wasted2, wasted3}, 1100);
    ASSERT_TRUE(heard(r.dump, "fx_effectLoss"));
    EXPECT_FALSE(heard(r.dump, "fx_effectWin"));
    EXPECT_EQ(victoryStars(r.dump), "");
    EXPECT_EQ(storedStars(), 3) << "a loss keeps the best";

    r = play({}, 5);
    const json level = button(r.dump, "1");
    ASSERT_FALSE(level.is_null()) << r.dump["gui"].dump();
    const std::vector<json> shown = starLabels(r.dump);
    ASSERT_EQ(shown.size(), 1u) << "one row of stars, on the one cleared level: " << r.dump["gui"].dump();
    EXPECT_EQ(shown[0]["text"], "***");
    EXPECT_TRUE(inside(shown[0], level)) << shown[0].dump() << " outside " << level.dump();
}

}  // namespace
}  // namespace pf::test
