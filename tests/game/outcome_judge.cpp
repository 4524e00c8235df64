// The bomb counter and level judge: the bomb text, the wait for the pieces to rest, victory and
// defeat, and the progress a victory moves.
#include <glm/glm.hpp>

#include "game/levels/js_uiSliding.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/settings/Settings.h"
#include "game/shot_helpers.h"

using nlohmann::json;

namespace {

class OutcomeJudge : public shot::World {};

// A black piece floating in empty space, drifting at the given speed: it never touches anything.
json drifter(const std::string& name, const std::string& colour, glm::vec3 at, glm::vec3 velocity) {
    return {{"name", name},
            {"tag", colour == "black" ? "Checker_black" : "Checker_white"},
            {"position", {at.x, at.y, at.z}},
            {"body", {{"mass", 0.1}, {"useGravity", false}, {"velocity", {velocity.x, velocity.y, velocity.z}}}},
            {"collider", {{"shape", "sphere"}, {"radius", 0.3}}}};
}

TEST_F(OutcomeJudge, BombTextCountsDownFromTheStartingBombs) {
    struct Case {
        int bombs;
        std::vector<std::string> texts;  // at start, then after each shot
    } cases[] = {
        {3, {"B B B", "B B", "B", ""}},
        {0, {"", "", ""}},
        {4, {"keep", "B B B", "B B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bombs);
        TearDown();
        SetUp();
        start(json::array({shot::board(), drifter("far", "black", {20, 5, 20}, {0, 0, 0})}), c.bombs);
        EXPECT_EQ(shot::bombText(), c.texts[0]);
        for (std::size_t i = 1; i < c.texts.size(); ++i) {
            shot::click().SimulateExplosion(-3, 0);
            EXPECT_EQ(shot::bombText(), c.texts[i]) << "after shot " << i;
            run(2.0);
        }
        // A start with no bombs takes no shot: the count never goes below zero.
        if (c.bombs == 0) {
            EXPECT_EQ(shot::bombs().bombAmmount, 0);
            EXPECT_TRUE(shot::bombs().sw_CallLoss);
        }
    }
}

TEST_F(OutcomeJudge, BombTextBlinksAfterAShot) {
    start(json::array({shot::board(), drifter("far", "black", {20, 5, 20}, {0, 0, 0})}), 3);
    shot::click().SimulateExplosion(-3, 0);
    frames(2);
    pf::Object* text = pf::world().findPath("_Varnholt/3DBombs");
    auto* renderer = text->get<pf::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FLOAT_EQ(renderer->drawMaterial()->color.a, 0.0f);
    run(0.2);
    EXPECT_FLOAT_EQ(renderer->drawMaterial()->color.a, 1.0f);
    run(0.5);
    EXPECT_FLOAT_EQ(renderer->drawMaterial()->color.a, 1.0f);
}

TEST_F(OutcomeJudge, JudgeWaitsForEveryPieceToRestEvenInTheFirstSecond) {
    // The shot comes in the run's first game second while a black piece still moves: the judge
    // must not decide until it rests.
    start(json::array({shot::board(), drifter("drift", "black", {0, 5, 5}, {1.0f, 0, 0})}), 1);
    ASSERT_LT(pf::time().time, 0.1);
    shot::click().SimulateExplosion(-3, 0);
    run(3.0);
    EXPECT_TRUE(shot::bombs().sw_CallLoss);
    EXPECT_FALSE(shot::bombs().lockerWinCheck);
    shot::bodyOf("drift")->setVelocity(glm::vec3(0));
    run(0.5);
    EXPECT_FALSE(shot::bombs().sw_CallLoss);
    EXPECT_TRUE(shot::bombs().sw_CallWin);
    EXPECT_TRUE(shot::bombs().lockerWinCheck);
}

TEST_F(OutcomeJudge, BombsAndBlackPiecesLeftLetPlayGoOn) {
    start(json::array({shot::board(), drifter("far", "black", {20, 5, 20}, {0, 0, 0})}), 2);
    shot::click().SimulateExplosion(-3, 0);
    run(2.0);
    EXPECT_TRUE(shot::bombs().sw_CallLoss);
    EXPECT_TRUE(shot::bombs().sw_CallWin);
    EXPECT_TRUE(shot::bombs().lockerWinCheck);
}

TEST_F(OutcomeJudge, LastShotThatClearsTheLastBlackPieceWins) {
    // A black piece at the board's edge; the one bomb knocks it off into the shredder below.
    start(json::array({shot::board(), shot::piece("b", "black", {3, 0.2f, 0})}), 1);
    EXPECT_EQ(js_uiBomb::checkers_black_ammount, 1);
    shot::click().SimulateExplosion(2, 0);
    run(4.0);
    EXPECT_EQ(pf::world().find("b"), nullptr);
    EXPECT_EQ(js_uiBomb::checkers_black_ammount, 0);
    EXPECT_FALSE(shot::bombs().sw_CallWin);
    EXPECT_TRUE(shot::bombs().sw_CallLoss);
}

TEST_F(OutcomeJudge, LostWhitePieceBlocksALaterVictory) {
    // Two white pieces fall into the shredder one after the other; the only black one goes too.
    start(json::array({shot::board(),
                       drifter("w1", "white", {10, -1, 0}, {0, -3, 0}),
                       drifter("w2", "white", {12, 1, 0}, {0, -3, 0}),
                       drifter("b", "black", {14, 2, 0}, {0, -3, 0})}),
          2);
    EXPECT_EQ(shot::bombs().checkers_white_ammountInitial, 2);
    run(0.6);
    EXPECT_EQ(js_uiBomb::checkers_white_ammount, 1);
    EXPECT_FALSE(shot::bombs().sw_CallLoss);
    run(2.0);
    EXPECT_EQ(js_uiBomb::checkers_white_ammount, 0);
    EXPECT_EQ(js_uiBomb::checkers_black_ammount, 0);
    shot::click().SimulateExplosion(-3, 0);
    run(2.0);
    EXPECT_TRUE(shot::bombs().sw_CallWin);
}

TEST_F(OutcomeJudge, ShreddedWhitePiecesStartTheDefeatOnceAndStopTheInput) {
    json loss = {{"name", "fx_effectLoss"},
                 {"audio", json::object()},
                 {"components", {{{"type", "js_EffectLossActivator"}, {"fields", {{"lossSound", "sounds/defeat.wav"}}}}}}};
    // They reach the shredder after the level's start delay, about 0.9 s and 1.4 s in.
    start(json::array({shot::board(), loss, drifter("w1", "white", {10, 1, 0}, {0, -3, 0}),
                       drifter("w2", "white", {12, 2.5, 0}, {0, -3, 0})}));
    run(1.0);
    ASSERT_EQ(js_uiBomb::checkers_white_ammount, 1);
    EXPECT_FALSE(shot::click().sw_InputAllowed);
    run(0.7);
    EXPECT_EQ(js_uiBomb::checkers_white_ammount, 0);
    int defeats = 0;
    for (auto& p : pf::audio::plays())
        if (p.clip == "sounds/defeat.wav") ++defeats;
    EXPECT_EQ(defeats, 1);
    EXPECT_FALSE(shot::click().sw_InputAllowed);
}

TEST_F(OutcomeJudge, VictoryMovesTheProgressAndRemembersLevelsClearedAhead) {
    struct Case {
        int scene, progress;
        bool first, second;
        int progressAfter;
        bool firstAfter, secondAfter;
        std::vector<std::pair<std::string, int>> stored;
    } cases[] = {
        {2, 2, true, true, 5, false, false, {{"FirstPreview", 0}, {"SecondPreview", 0}}},
        // The level cleared ahead (4) is now the first one past the progress: its flag moves.
        {2, 2, false, true, 3, true, false, {{"FirstPreview", 1}, {"SecondPreview", 0}, {"LevelProgress", 3}}},
        {0, 0, false, true, 1, true, false, {{"FirstPreview", 1}, {"SecondPreview", 0}}},
        {2, 2, true, false, 4, false, false, {{"FirstPreview", 0}}},
        // The last level: flags that name levels past it are spent, and the progress stops at the count.
        {5, 5, true, true, 6, false, false, {{"FirstPreview", 0}, {"SecondPreview", 0}, {"LevelProgress", 6}}},
        {2, 1, false, false, 1, true, false, {{"FirstPreview", 1}}},
        {3, 1, false, false, 1, false, true, {{"SecondPreview", 1}}},
        {0, 2, false, false, 2, false, false, {}},
        {4, 1, false, false, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " progress " + std::to_string(c.progress));
        TearDown();
        SetUp();
        std::string dir = pf::test::tempDir();
        auto roots = pf::content::roots();
        roots.push_back(dir);
        pf::content::setRoots(roots);
        pf::test::writeFile(dir + "/level.json",
                            shot::level(json::array({shot::board(), {{"name", "fx_effectWin"},
                                                                      {"components", {{{"type", "js_EffectWinActivator"}}}}},
                                                     {{"name", "selector"}, {"components", {{{"type", "js_uiSliding"}}}}}}),
                                        1));
        pf::SceneManager::get().setBuildList(std::vector<std::string>(6, "level.json"));
        ASSERT_TRUE(pf::SceneManager::get().loadFile("level.json", c.scene).ok());
        frames(1);
        js_uiSliding::LevelProgress = c.progress;
        ASSERT_TRUE(js_uiSliding::instance);
        js_uiSliding::instance->FirstPreview = c.first;
        js_uiSliding::instance->SecondPreview = c.second;
        auto& settings = pf::Settings::get();
        settings.remove("FirstPreview");
        settings.remove("SecondPreview");
        shot::bombs().CallWin();
        EXPECT_EQ(js_uiSliding::LevelProgress, c.progressAfter);
        EXPECT_EQ(js_uiSliding::instance->FirstPreview, c.firstAfter);
        EXPECT_EQ(js_uiSliding::instance->SecondPreview, c.secondAfter);
        for (auto& [key, value] : c.stored) EXPECT_EQ(settings.getInt(key), value) << key;
        if (c.stored.empty()) {
            EXPECT_FALSE(settings.has("FirstPreview"));
            EXPECT_FALSE(settings.has("SecondPreview"));
        }
        EXPECT_FALSE(shot::click().sw_InputAllowed);
    }
}

TEST_F(OutcomeJudge, CallsWithoutASequenceSpendTheirFlagAndLeaveInputOn) {
    start(json::array({shot::board(), drifter("far", "black", {20, 5, 20}, {0, 0, 0})}));
    run(0.6);
    shot::bombs().CallWin();
    shot::bombs().CallLoss();
    EXPECT_FALSE(shot::bombs().sw_CallWin);
    EXPECT_FALSE(shot::bombs().sw_CallLoss);
    EXPECT_TRUE(shot::click().sw_InputAllowed);
}

}  // namespace
