// The level intro sweep: whole-number waypoints in their lopsided ranges, six axis-parallel legs
// in order that end on the last waypoint, legs without movement that still take their time, slow
// motion, a second sweep alongside the first, and the sweep in every shipped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "game/outcome/js_EffectStart.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"
#include "tests/game/sequences_support.h"

namespace pf::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// n sweeping objects at (x, 0.7, z) with the given travel time.
std::string sparks(int n, float travelTime, float x = 0.0f, float z = 0.0f) {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        objects.push_back({{"name", "spark" + std::to_string(i)},
                           {"position", {x, 0.7f, z}},
                           {"components", {{{"type", "js_EffectStart"}, {"fields", {{"travelTime", travelTime}}}}}}});
    return nlohmann::json({{"objects", objects}}).dump();
}

class Intro : public SequenceWorld {};

TEST_F(Intro, WaypointsAreWholeNumbersInTheirRanges) {
    auto made = load(sparks(300, 1.0f));
    frames(1);  // every sweep draws before its first frame
    struct Range {
        const char* name;
        float js_EffectStart::*field;
        int lo, hi;
    };
    const Range ranges[] = {{"posX", &js_EffectStart::posX, -3, 2},   {"posZ", &js_EffectStart::posZ, -5, 4},
                            {"pos2X", &js_EffectStart::pos2X, -5, 4}, {"pos2Z", &js_EffectStart::pos2Z, -5, 4},
                            {"pos3X", &js_EffectStart::pos3X, -2, 1}, {"pos3Z", &js_EffectStart::pos3Z, -5, 4}};
    for (const auto& r : ranges) {
        float lo = 1e9f, hi = -1e9f;
        for (Object* o : made) {
            const float v = o->get<js_EffectStart>()->*r.field;
            EXPECT_EQ(v, std::round(v)) << r.name;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // 300 draws reach both ends of a ten-value range and never step past them.
        EXPECT_EQ(lo, static_cast<float>(r.lo)) << r.name;
        EXPECT_EQ(hi, static_cast<float>(r.hi)) << r.name;
    }
}

// Samples each object's position over the whole sweep and checks it against its waypoints.
struct SweepCase {
    const char* name;
    float travelTime;
    float timeScale;
};

class IntroSweep : public Intro, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(IntroSweep, SixLegsInOrderEndOnTheLastWaypoint) {
    const auto& c = GetParam();
    auto made = load(sparks(12, c.travelTime, 0.5f, -0.5f));
    time().timeScale = c.timeScale;
    frames(1);
    std::vector<std::vector<glm::vec3>> track(made.size());
    const int total = static_cast<int>(std::ceil(6.0f * c.travelTime / (kDt * c.timeScale))) + 20;
    for (int f = 0; f < total; ++f) {
        frames(1);
        for (std::size_t i = 0; i < made.size(); ++i) track[i].push_back(made[i]->transform().position());
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto& e = *made[i]->get<js_EffectStart>();
        const float xs[] = {e.posX, e.posX, e.pos2X, e.pos2X, e.pos3X, e.pos3X};
        const float zs[] = {-0.5f, e.posZ, e.posZ, e.pos2Z, e.pos2Z, e.pos3Z};
        // Leg k ends in frame (k + 1) × travelTime / frame time after the sweep began (track[f]
        // is frame f + 1): the legs follow one another without a gap, and each reaches its
        // waypoint before the next one takes over the move.
        for (int leg = 0; leg < 6; ++leg) {
            const long end = std::lround((leg + 1) * c.travelTime / (kDt * c.timeScale));
            const std::size_t f = static_cast<std::size_t>(end - 1);
            ASSERT_LT(f, track[i].size());
            EXPECT_NEAR(track[i][f].x, xs[leg], 2e-3f) << made[i]->name() << " leg " << leg;
            EXPECT_NEAR(track[i][f].z, zs[leg], 2e-3f) << made[i]->name() << " leg " << leg;
        }
        // One axis at a time, the height untouched, and at rest on the last waypoint at the end.
        for (std::size_t f = 1; f < track[i].size(); ++f) {
            const glm::vec3 d = track[i][f] - track[i][f - 1];
            EXPECT_FALSE(std::abs(d.x) > 1e-5f && std::abs(d.z) > 1e-5f) << made[i]->name() << " frame " << f;
            ASSERT_FLOAT_EQ(track[i][f].y, 0.7f);
        }
        EXPECT_NEAR(track[i].back().x, e.pos3X, 1e-4f) << made[i]->name();
        EXPECT_NEAR(track[i].back().z, e.pos3Z, 1e-4f) << made[i]->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Legs, IntroSweep,
                         ::testing::Values(SweepCase{"default", 1.0f, 1.0f}, SweepCase{"quick", 0.35f, 1.0f},
                                           SweepCase{"odd", 0.9f, 1.0f},
                                           // Game-time waits: five times as many frames per leg.
                                           SweepCase{"slowMotion", 0.5f, 0.2f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Intro, LegWithoutMovementStillTakesItsTime) {
    // The same seed gives the same draws: place the object on its first waypoint so the first
    // leg goes nowhere; the second leg must still wait for it.
    random::seed(77);
    const float firstX = static_cast<float>(random::range(-3, 3));
    const float firstZ = static_cast<float>(random::range(-5, 5));
    random::seed(77);
    auto made = load(sparks(1, 0.5f, firstX, 3.5f));
    frames(1);
    const auto& e = *made[0]->get<js_EffectStart>();
    ASSERT_EQ(e.posX, firstX);
    ASSERT_NE(firstZ, 3.5f);
    frames(29);  // first leg: half a second of nothing
    EXPECT_FLOAT_EQ(made[0]->transform().position().x, firstX);
    EXPECT_FLOAT_EQ(made[0]->transform().position().z, 3.5f);
    frames(16);  // half-way through the second leg
    EXPECT_NEAR(made[0]->transform().position().z, 3.5f + (firstZ - 3.5f) * 0.5f, 0.1f * std::abs(firstZ - 3.5f));
}

TEST_F(Intro, MoveToPointStartsAnotherSweepAlongside) {
    auto made = load(R"({"objects": [{"name": "fx", "children": [
        {"name": "spark", "components": [{"type": "js_EffectStart", "fields": {"travelTime": 0.5}}]}]}]})");
    frames(1);
    Object& spark = *made[0]->child(0);
    auto& e = *spark.get<js_EffectStart>();
    const float first[] = {e.posX, e.posZ, e.pos2X, e.pos2Z, e.pos3X, e.pos3Z};
    frames(10);
    // The broadcast reaches the effect below the object it is sent to.
    EXPECT_EQ(world().broadcast(*made[0], "MoveToPoint"), 1);
    const float second[] = {e.posX, e.posZ, e.pos2X, e.pos2Z, e.pos3X, e.pos3Z};
    EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(second)))
        << "a new sweep draws new waypoints";
    // Both sweeps give orders to the object, each replacing the other's running move; the later
    // sweep gives the last order, so the object ends on its last z.
    frames(6 * 30 + 30);
    EXPECT_NEAR(spark.transform().position().z, e.pos3Z, 1e-4f);
}

TEST_F(Intro, EveryShippedLevelSweepsClearOfThePieces) {
    const auto build = nlohmann::json::parse(readFile(std::string(PF_SOURCE_DIR) + "/content/build.json"));
    const std::vector<std::string> scenes = build["scenes"];
    for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
        loadLevel(scenes, i);
        const auto effects = world().findAll<js_EffectStart>();
        ASSERT_FALSE(effects.empty()) << scenes[i];
        for (auto* e : effects) {
            // A collider or body on a sweep would knock pieces about before the first shot.
            EXPECT_EQ(e->object().getInChildren<Collider>(), nullptr) << scenes[i] << " " << e->object().path();
            EXPECT_EQ(e->object().get<RigidBody>(), nullptr) << scenes[i] << " " << e->object().path();
        }
        frames(static_cast<int>(7.5f / kDt));
        for (auto* e : world().findAll<js_EffectStart>()) {
            const glm::vec3 p = e->object().transform().position();
            EXPECT_NEAR(p.x, e->pos3X, 1e-3f) << scenes[i] << " " << e->object().path();
            EXPECT_NEAR(p.z, e->pos3Z, 1e-3f) << scenes[i] << " " << e->object().path();
        }
    }
}

}  // namespace
}  // namespace pf::test
