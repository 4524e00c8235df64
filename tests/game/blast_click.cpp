// The shot: snapping, aiming over the board only, the input delay and slow motion, and which
// bodies the explosion pushes.
#include <glm/glm.hpp>

#include "game/levels/Tutorial1.h"
#include "platform/audio/Audio.h"
#include "game/shot_helpers.h"

using nlohmann::json;

namespace {

class BlastClick : public shot::World {};

TEST_F(BlastClick, SnapsHalfwaysToTheEvenNeighbourAndAlwaysSitsAt052) {
    start(json::array({shot::board()}), 20);
    struct Case {
        float x, y;
        float gx;
    } cases[] = {{0.5f, 0.0f, 0}, {1.5f, 3.0f, 2}, {-0.5f, -1.0f, 0}, {-1.5f, 0.52f, -2},
                 {2.5f, 7.0f, 2}, {3.5f, 0.0f, 4}, {0.51f, 0.0f, 1}, {-2.49f, 0.0f, -2}};
    for (const Case& c : cases) {
        shot::click().SimulateExplosion(c.x, c.y);
        EXPECT_EQ(shot::markerPosition(), glm::vec3(c.gx, 0.52f, 0.0f)) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(BlastClick, AimFollowsThePointerOverTheBoardWhateverItsHeight) {
    // Board top at y = 0.3: the marker still sits at 0.52.
    start(json::array({shot::board({0, 0.1f, 0})}));
    run(0.6);
    shot::hold("Fire1", true);
    shot::pointAt({1.3f, 0.3f, -2.2f});
    frames(1);
    EXPECT_TRUE(shot::click().sw_click);
    EXPECT_EQ(shot::markerPosition(), glm::vec3(1, 0.52f, -2));
    // The quads keep their own other coordinates.
    EXPECT_EQ(pf::world().findPath("_Varnholt/QuadX")->transform().position(), glm::vec3(5, 0.015f, -2));
    EXPECT_EQ(pf::world().findPath("_Varnholt/QuadZ")->transform().position(), glm::vec3(1, 0.016f, 8));
    pf::Object* indicator = shot::click().MildRepeatingExplosion.get();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->transform().position(), glm::vec3(1, 0.52f, -2));

    shot::pointAt({-2.6f, 0.3f, 0.4f});
    frames(1);
    EXPECT_EQ(shot::markerPosition(), glm::vec3(-3, 0.52f, 0));
}

// Press at one point, slide to another, release: whether the shot goes off and where.
TEST_F(BlastClick, TheLastFrameHeldOverTheBoardDecidesTheRelease) {
    struct Case {
        const char* what;
        glm::vec3 from, to;
        bool blasts;
        glm::vec3 at;
    } cases[] = {
        {"stays on the board", {-1.2f, 0, -1}, {-1.2f, 0, -1}, true, {-1, 0.52f, -1}},
        {"slides onto a piece", {-1, 0, 1}, {2, 0.2f, 2}, false, {-1, 0.52f, 1}},
        {"slides off the board", {-1, 0, 1}, {6, -1, 0}, false, {-1, 0.52f, 1}},
        {"starts off the board and slides on", {6, -1, 0}, {-2.1f, 0, 2.2f}, true, {-2, 0.52f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(json::array({shot::board(), shot::piece("p", "white", {2, 0.2f, 2})}));
        run(0.6);
        shot::pointAt(c.from);
        shot::hold("Fire1", true);
        frames(1);
        shot::pointAt(c.to);
        frames(1);
        shot::hold("Fire1", false);
        frames(1);
        EXPECT_EQ(shot::bombs().bombAmmount, c.blasts ? 2 : 3);
        EXPECT_EQ(shot::markerPosition(), c.at);
        bool scorched = pf::world().find("fx_scorch") != nullptr;
        EXPECT_EQ(scorched, c.blasts);
    }
}

TEST_F(BlastClick, InputWaitsHalfASecondOfGameTimeAndSlowMotionStretchesIt) {
    start(json::array({shot::board()}));
    auto tryShot = [&] {
        shot::pointAt({1, 0, 1});
        shot::hold("Fire1", true);
        frames(1);
        shot::hold("Fire1", false);
        frames(1);
    };
    // 0.2 s in: nothing.
    run(0.2);
    tryShot();
    EXPECT_EQ(shot::bombs().bombAmmount, 3);
    EXPECT_FALSE(shot::click().sw_InputAllowed);

    // Held slow motion: after one more real second (0.2 s of game time) the input is still off.
    shot::hold("Fire2", true);
    frames(1);
    EXPECT_FLOAT_EQ(pf::time().timeScale, 0.2f);
    frames(50);
    EXPECT_FALSE(shot::click().sw_InputAllowed);
    frames(60);
    EXPECT_TRUE(shot::click().sw_InputAllowed);
    shot::hold("Fire2", false);
    frames(1);
    EXPECT_FLOAT_EQ(pf::time().timeScale, 1.0f);
    tryShot();
    EXPECT_EQ(shot::bombs().bombAmmount, 2);
}

TEST_F(BlastClick, DetonationLeavesEffectsForTheirTimeAndPlaysTheBlastOnce) {
    start(json::array({shot::board()}));
    shot::click().SimulateExplosion(1, 0);
    frames(1);
    ASSERT_NE(pf::world().find("fx_blast"), nullptr);
    pf::Object* decal = pf::world().find("fx_scorch");
    ASSERT_NE(decal, nullptr);
    // The scorch mark's forward axis points along world left.
    glm::vec3 f = decal->transform().forward();
    EXPECT_NEAR(f.x, -1.0f, 1e-5f);
    int blasts = 0;
    for (auto& p : pf::audio::plays())
        if (p.clip == "sounds/blast.wav" && p.source == "_Varnholt/blast" && p.oneShot) ++blasts;
    EXPECT_EQ(blasts, 1);
    run(1.1);
    EXPECT_EQ(pf::world().find("fx_blast"), nullptr);
    EXPECT_NE(pf::world().find("fx_scorch"), nullptr);
    run(5.0);
    EXPECT_EQ(pf::world().find("fx_scorch"), nullptr);
}

TEST_F(BlastClick, EachColliderOnABodysOwnObjectPushesItOnce) {
    // Floating bodies of mass 1, one unit from the blast at (0, 0.52, 0).
    json floating = {{"mass", 1}, {"useGravity", false}};
    json sphere = {{"shape", "sphere"}, {"radius", 0.25}};
    start(json::array({
        {{"name", "single"}, {"position", {-1, 0.52, 0}}, {"body", floating}, {"collider", sphere}},
        {{"name", "twin"}, {"position", {1, 0.52, 0}}, {"body", floating}, {"collider", json::array({sphere, sphere})}},
        {{"name", "parent"}, {"position", {0, 0.52, 1}}, {"body", floating},
         {"children", json::array({{{"name", "part"}, {"collider", sphere}}})}},
    }));
    shot::click().SimulateExplosion(0, 0);
    frames(2);
    // 50 × (1 − 0.75 / 2) × 0.02 s / 1 kg per push.
    const float once = 50.0f * (1.0f - 0.75f / 2.0f) * 0.02f;
    EXPECT_NEAR(shot::bodyOf("single")->velocity().x, -once, 1e-3f);
    EXPECT_NEAR(shot::bodyOf("twin")->velocity().x, 2 * once, 2e-3f);
    EXPECT_EQ(shot::bodyOf("parent")->velocity(), glm::vec3(0));
}

TEST_F(BlastClick, AfterTheLastBombNothingAimsOrFiresButSlowMotionStays) {
    start(json::array({shot::board()}), 1);
    run(0.6);
    shot::pointAt({1, 0, 1});
    shot::hold("Fire1", true);
    frames(1);
    shot::hold("Fire1", false);
    frames(2);
    EXPECT_EQ(shot::bombs().bombAmmount, 0);
    EXPECT_FALSE(shot::click().sw_InputAllowed);
    EXPECT_FALSE(shot::click().MildRepeatingExplosion);
    EXPECT_EQ(shot::bombText(), "");

    shot::pointAt({-2, 0, -2});
    shot::hold("Fire1", true);
    shot::hold("Fire2", true);
    frames(1);
    shot::hold("Fire1", false);
    frames(1);
    EXPECT_EQ(shot::bombs().bombAmmount, 0);
    EXPECT_EQ(shot::markerPosition(), glm::vec3(1, 0.52f, 1));
    EXPECT_FLOAT_EQ(pf::time().timeScale, 0.2f);
}

TEST_F(BlastClick, SimulatedExplosionTakesABombEvenWhileInputIsOff) {
    start(json::array({shot::board()}));
    ASSERT_FALSE(shot::click().sw_InputAllowed);
    shot::click().SimulateExplosion(0, 0);
    EXPECT_EQ(shot::markerPosition(), glm::vec3(0, 0.52f, 0));
    EXPECT_EQ(shot::bombs().bombAmmount, 2);
    EXPECT_TRUE(shot::click().sw_click);
}

}  // namespace

namespace {

// Input off for good after the last bomb or the verdict: a pause that was already waiting (a
// level's PauseInput, or the start-of-level pause) must not switch it back on.
TEST_F(BlastClick, APauseEndingAfterTheLastBombOrTheVerdictLeavesInputOff) {
    enum class Then { LastBomb, Victory, Defeat };
    struct Case {
        const char* what;
        int bombs;
        Then then;
    } cases[] = {
        {"last bomb spent", 1, Then::LastBomb},
        {"victory called", 3, Then::Victory},
        {"defeat called", 3, Then::Defeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(json::array({shot::board(), shot::piece("b", "black", {3, 0.2f, 3})}), c.bombs);
        run(0.6);
        shot::click().PauseInput(0.5f);
        if (c.then == Then::LastBomb) shot::click().SimulateExplosion(-2, 0);
        if (c.then == Then::Victory) shot::bombs().CallWin();
        if (c.then == Then::Defeat) shot::bombs().CallLoss();
        run(1.0);
        EXPECT_FALSE(shot::click().sw_InputAllowed);
        const int left = shot::bombs().bombAmmount;
        shot::pointAt({-1, 0, -1});
        shot::hold("Fire1", true);
        frames(1);
        shot::hold("Fire1", false);
        frames(1);
        shot::click().SimulateExplosion(1, 0);
        EXPECT_EQ(shot::bombs().bombAmmount, left) << "no shot after the end";
        EXPECT_GE(shot::bombs().bombAmmount, 0);
    }
}

// The release fires only the press that began on the open board: a press that began while
// something covered it (and opening or closing anything) disarms, and so does a press that a
// GUI button took.
TEST_F(BlastClick, AReleaseFiresOnlyAPressThatBeganOnTheOpenBoard) {
    struct Case {
        const char* what;
        bool coverDuringPress;   // the tutorial covers the board while Fire1 is held
        bool coverBeforePress;   // covered when the press begins, uncovered before release
        int quickTap;            // 1: press and release inside one frame
        bool blasts;
    } cases[] = {
        {"a plain press", false, false, 0, true},
        {"press and release inside one frame", false, false, 1, true},
        {"covered while held", true, false, 0, false},
        {"began while covered", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(json::array({shot::board()}));
        run(0.6);
        shot::pointAt({-1, 0, -1});
        if (c.coverBeforePress) Tutorial1::TutuorialIsActive = true;
        shot::hold("Fire1", true);
        if (c.quickTap) shot::hold("Fire1", false);
        frames(1);
        if (c.coverDuringPress) Tutorial1::TutuorialIsActive = true;
        if (c.coverBeforePress) Tutorial1::TutuorialIsActive = false;
        frames(1);
        Tutorial1::TutuorialIsActive = false;
        shot::hold("Fire1", false);
        frames(2);
        EXPECT_EQ(shot::bombs().bombAmmount, c.blasts ? 2 : 3);
    }
}

}  // namespace
