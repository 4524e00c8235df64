// Bomb checkers: which strikes set one off, the 0.3 s / 0.2 s timing, the black count (lowered
// once per bomb however often it is struck), and a chain through the physics.
#include <gtest/gtest.h>

#include <optional>

#include "game/board/js_checker_bomb.h"
#include "game/outcome/js_uiBomb.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"
#include "tests/game/sequences_support.h"

namespace pf::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

const char* kBomb = R"({"objects": [
  {"name": "bomb", "template": "templates/checker_bomb.json", "position": [0, 0.5, 0],
   "body": {"useGravity": false}},
  {"name": "struck_by", "tag": "Checker_white"}]})";

struct StrikeCase {
    const char* name;
    const char* tag;                  // tag of the striking object
    std::vector<float> strikes;       // seconds after the first strike
    bool explodes;
};

class BombStrikes : public SequenceWorld, public ::testing::WithParamInterface<StrikeCase> {};

// Contacts are delivered directly so that the strike times are exact.
TEST_P(BombStrikes, TimingAndBlackCount) {
    const auto& c = GetParam();
    load(kBomb);
    frames(1);
    Object* bombObj = find("bomb");
    Object* other = find("struck_by");
    other->tag = c.tag;
    auto* bomb = bombObj->get<js_checker_bomb>();
    ASSERT_TRUE(bomb->bombMesh);
    ASSERT_TRUE(bomb->bombShadow);
    ObjRef bombRef(bombObj);
    const glm::vec3 meshScale = bomb->bombMesh->transform().localScale;
    js_uiBomb::checkers_black_ammount = 5;

    Contact contact;
    contact.otherObject = other;
    std::optional<float> explodedAt, goneAt;
    bool shook = false;
    const double t0 = time().time;
    std::size_t next = 0;
    for (int f = 0; f < 90; ++f) {
        const float t = static_cast<float>(time().time - t0);
        while (next < c.strikes.size() && c.strikes[next] <= t + 1e-4f) {
            if (auto* b = bombRef ? bombRef->get<js_checker_bomb>() : nullptr) b->onContact(contact);
            ++next;
        }
        frames(1);
        const float after = static_cast<float>(time().time - t0);
        if (bombRef && bombRef->findChild("mesh")->transform().localScale != meshScale) shook = true;
        if (!explodedAt && js_uiBomb::checkers_black_ammount != 5) explodedAt = after;
        if (!goneAt && !bombRef) goneAt = after;
    }
    if (!c.explodes) {
        EXPECT_FALSE(shook);
        EXPECT_FALSE(explodedAt);
        EXPECT_TRUE(bombRef) << "the bomb stays";
        return;
    }
    EXPECT_TRUE(shook);
    ASSERT_TRUE(explodedAt);
    EXPECT_NEAR(*explodedAt, 0.3f, 1.5f * kDt);
    ASSERT_TRUE(goneAt);
    EXPECT_NEAR(*goneAt, 0.5f, 1.5f * kDt);
    EXPECT_EQ(js_uiBomb::checkers_black_ammount, 4) << "one bomb lowers the black count once";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BombStrikes,
    ::testing::Values(StrikeCase{"white_piece", "Checker_white", {0.0f}, true},
                      StrikeCase{"black_piece", "Checker_black", {0.0f}, true},
                      StrikeCase{"untagged", "", {0.0f}, false},
                      StrikeCase{"protected_piece", "Checker_deathProtect", {0.0f}, false},
                      // Strikes that would explode it again before it vanishes: once is all.
                      StrikeCase{"second_strike_before_explosion", "Checker_white", {0.0f, 0.1f}, true},
                      StrikeCase{"second_strike_just_under_0_2s", "Checker_black", {0.0f, 0.19f}, true},
                      // After the explosion: it only shakes until it is gone.
                      StrikeCase{"late_second_strike_only_shakes", "Checker_white", {0.0f, 0.35f}, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

class BombChain : public SequenceWorld {};

TEST_F(BombChain, AnExplosionSetsOffTheNextBombOnlyThroughAContact) {
    load(readFile(fixture("sequences/bomb_chain.json")));
    frames(10);  // settle on the board
    js_uiBomb::checkers_black_ammount = 5;
    ObjRef a(find("bombA")), b(find("bombB"));
    find("striker")->get<RigidBody>()->setVelocity({3.0f, 0.0f, 0.0f});

    std::vector<std::pair<float, int>> drops;  // (time, count after)
    std::optional<float> aGone, bGone;
    int last = 5;
    const double t0 = time().time;
    for (int f = 0; f < 240; ++f) {
        frames(1);
        const float t = static_cast<float>(time().time - t0);
        if (js_uiBomb::checkers_black_ammount != last) {
            last = js_uiBomb::checkers_black_ammount;
            drops.push_back({t, last});
        }
        if (!aGone && !a) aGone = t;
        if (!bGone && !b) bGone = t;
    }
    ASSERT_EQ(drops.size(), 2u) << "two bombs, two explosions";
    EXPECT_EQ(drops[1].second, 3);
    ASSERT_TRUE(aGone);
    ASSERT_TRUE(bGone);
    // Each bomb goes 0.2 s after its own explosion; B explodes only after A's push reached it
    // and its contact with D aged 0.3 s.
    EXPECT_NEAR(*aGone - drops[0].first, 0.2f, 1.5f * kDt);
    EXPECT_NEAR(*bGone - drops[1].first, 0.2f, 1.5f * kDt);
    EXPECT_GT(drops[1].first - drops[0].first, 0.3f - kDt);
}

TEST_F(BombChain, AnExplosionAloneDoesNotSetOffANeighbour) {
    load(readFile(fixture("sequences/bomb_chain.json")));
    frames(10);
    world().destroy(*find("D"));  // nothing for B to strike
    frames(1);
    js_uiBomb::checkers_black_ammount = 5;
    ObjRef b(find("bombB"));
    find("striker")->get<RigidBody>()->setVelocity({3.0f, 0.0f, 0.0f});
    frames(240);
    EXPECT_EQ(js_uiBomb::checkers_black_ammount, 4);
    EXPECT_TRUE(b) << "B was thrown but struck no piece";
}

}  // namespace
}  // namespace pf::test
