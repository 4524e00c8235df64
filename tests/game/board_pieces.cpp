// Checker pieces: crash sounds and punches between pieces only, the start-of-level protection and
// pop-in, the particle child and the shadow's fixed rotation.
#include <glm/glm.hpp>

#include "platform/audio/Audio.h"
#include "platform/render/ParticleEffect.h"
#include "game/shot_helpers.h"

using nlohmann::json;

namespace {

class BoardPieces : public shot::World {};

// Keeps one entry per play, repeats included, so a test can count how often each piece sounded and
// not merely whether it did.
std::vector<std::string> crashSources() {
    std::vector<std::string> out;
    for (auto& p : pf::audio::plays())
        if (p.clip == "sounds/crash.wav") out.push_back(p.source);
    return out;
}

TEST_F(BoardPieces, OnlyPiecesStrikingPiecesCrashAndPunch) {
    // The gap of 2.5 units at 5 units per second puts the strike roughly half a second in, before
    // allowing for drag and the size of the pieces, so it falls early in the frames watched below.
    json striker = shot::piece("striker", "black", {-2.5f, 0.2f, 0});
    striker["body"] = {{"mass", 0.1}, {"drag", 0.3}, {"angularDrag", 0.5}, {"velocity", {5, 0, 0}}};
    // "dropped" lands on the board from a small height and hits nothing else.
    start(json::array({shot::board(), striker, shot::piece("target", "white", {0, 0.2f, 0}),
                       shot::piece("dropped", "black", {2, 0.8f, 2.5f})}));
    // Mesh and shadow of the struck piece wobble by the same amount, and back to their start.
    pf::Object* mesh = pf::world().findPath("target/mesh");
    pf::Object* shadow = pf::world().findPath("target/shadow");
    float biggest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Mesh and shadow rest at different x scales, 0.84 and 1.1, so only their growth can be
        // compared: a punch of 0.1 would read 0.94 and 1.2.
        float grow = mesh->transform().localScale.x - 0.84f;
        EXPECT_NEAR(grow, shadow->transform().localScale.x - 1.1f, 1e-4f);
        // The peak is kept because the wobble swings back, and the scale at the last frame alone
        // would not show that a punch took place.
        biggest = std::max(biggest, grow);
    }
    auto sources = crashSources();
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "striker"), 1);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "target"), 1);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "dropped"), 0);
    EXPECT_GT(biggest, 0.05f);
    // Time for the wobble to die out; the mesh must return to its resting scale, not keep part of
    // the punch.
    run(1.5);
    EXPECT_NEAR(mesh->transform().localScale.x, 0.84f, 1e-4f);
}

TEST_F(BoardPieces, DeathProtectionSwapsTheTagForItsTime) {
    struct Case {
        float protection;
        // Zero and negative protection leave the colour tag in place. For 2.0 the checks at 1.9
        // and 2.2 bracket the expiry with some slack for frame steps.
        std::vector<std::pair<float, std::string>> tags;  // seconds since start -> tag
    } cases[] = {
        {0.0f, {{0.1f, "Checker_white"}, {3.0f, "Checker_white"}}},
        {-1.0f, {{0.1f, "Checker_white"}}},
        {2.0f, {{0.1f, "Checker_deathProtect"}, {1.9f, "Checker_deathProtect"}, {2.2f, "Checker_white"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protection);
        // Each case needs a fresh world, and the fixture has already set one up before the first
        // pass, so it is torn down first.
        TearDown();
        SetUp();
        json p = shot::piece("p", "white", {0, 0.2f, 0});
        p["overrides"] = {{".", {{"components", {{"js_checker", {{"deathProtection", c.protection}}}}}}}};
        start(json::array({shot::board(), p}));
        // The counter counted it by its colour before the protection began.
        EXPECT_EQ(shot::bombs().checkers_white_ammountInitial, 1);
        double t0 = pf::time().time;
        for (auto& [at, tag] : c.tags) {
            // Runs only the time still missing: after the check at 0.1, the one at 1.9 adds about
            // 1.8 seconds. The times in a case must therefore ascend.
            run(t0 + at - pf::time().time);
            EXPECT_EQ(pf::world().find("p")->tag, tag) << "at " << at;
        }
    }
}

TEST_F(BoardPieces, PopInPunchesMeshAndShadowTogetherAndPiecesDiffer) {
    json a = shot::piece("a", "black", {-1, 0.2f, 0});
    json b = shot::piece("b", "black", {1, 0.2f, 0});
    for (json* p : {&a, &b}) (*p)["overrides"] = {{".", {{"components", {{"js_checker", {{"skipStartPunch", false}}}}}}}};
    start(json::array({shot::board(), a, b}));
    bool differ = false;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        float meshA = pf::world().findPath("a/mesh")->transform().localScale.x - 0.84f;
        float shadowA = pf::world().findPath("a/shadow")->transform().localScale.x - 1.1f;
        float meshB = pf::world().findPath("b/mesh")->transform().localScale.x - 0.84f;
        EXPECT_NEAR(meshA, shadowA, 1e-4f) << "frame " << i;
        // One differing frame is enough, as two wobbles may cross. This also proves that a pop-in
        // happens, since the mesh and shadow comparison would hold if nothing moved.
        if (std::abs(meshA - meshB) > 1e-3f) differ = true;
    }
    EXPECT_TRUE(differ);
}

TEST_F(BoardPieces, ParticleChildStopsColliding) {
    start(json::array({shot::board(), shot::piece("p", "black", {0, 0.2f, 0})}));
    auto* fx = pf::world().findPath("p/particle")->get<pf::ParticleEffect>();
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(fx->collision);
}

TEST_F(BoardPieces, ShadowKeepsItsHalfTurnWhileThePieceTurns) {
    start(json::array({shot::board(), shot::piece("p", "black", {0, 0.2f, 0})}));
    pf::Object* shadow = pf::world().findPath("p/shadow");
    const glm::quat halfTurn = pf::quatFromEuler({0, 180, 0});
    // A deliberately wrong rotation, so that the next frame has something to correct. The exact
    // comparison then needs the half turn to be set outright, not eased in.
    shadow->transform().localRotation = pf::quatFromEuler({20, 0, 10});
    frames(1);
    EXPECT_EQ(shadow->transform().localRotation, halfTurn);
    // Turning the piece turns the shadow with it.
    pf::world().find("p")->transform().setEulerAngles({0, 90, 0});
    // No frame runs after the turn, so this reads the parented transform directly: 90 plus 180
    // degrees about y takes +z to -x.
    glm::vec3 f = shadow->transform().forward();
    EXPECT_NEAR(f.x, -1.0f, 1e-4f);
}

}  // namespace
