/*
 * Drives tweens through simulated frames and checks positions, scales and material alpha against
 * values worked out by hand. Each test creates objects in the fixture's world, starts a tween and
 * advances time with frames, which runs the engine synchronously with a fixed step. Expected
 * values therefore follow from frame count times step, times the time scale where a test changes
 * it. Checks cover easing, delays, replacement of running tweens, the return to rest after punches
 * and shakes, and the end of tweens on stop or destruction.
 */
#include <gtest/gtest.h>

#include "platform/render/MeshRenderer.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

using tween::Ease;

class TweenTest : public test::TestWorld {
protected:
    Object& make(const char* name = "t") { return world().create(name); }
};

struct EaseCase {
    Ease ease;
    int frames;  // of 0.25 s, for a 1 s move from x = 0 to x = 10
    float x;
};

TEST_F(TweenTest, MoveToFollowsItsEaseAndEndsExactly) {
    // Each x is 10 times the eased share of the second. InOutQuad after one frame is 2 * 0.25 *
    // 0.25 = 0.125, so x is 1.25, and after three it is 1 - 0.125, so 8.75. Six frames run past
    // the end and must hold at 10.
    const EaseCase cases[] = {
        {Ease::Linear, 0, 0.0f},     {Ease::Linear, 1, 2.5f},     {Ease::Linear, 2, 5.0f},
        {Ease::Linear, 4, 10.0f},    {Ease::Linear, 6, 10.0f},    {Ease::InOutQuad, 1, 1.25f},
        {Ease::InOutQuad, 2, 5.0f},  {Ease::InOutQuad, 3, 8.75f}, {Ease::InOutQuad, 4, 10.0f},
        {Ease::InQuad, 2, 2.5f},     {Ease::OutQuad, 2, 7.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ease " << static_cast<int>(c.ease) << " after " << c.frames << " frames");
        Object& o = make();
        tween::moveTo(o, {10, 0, 0}, 1.0f, {.ease = c.ease});
        frames(c.frames, 0.25f);
        EXPECT_NEAR(o.transform().position().x, c.x, 1e-4f);
        // Four frames of 0.25 s fill the second exactly, and the tween must already count as
        // finished then.
        EXPECT_EQ(tween::isRunning(o), c.frames < 4);
        world().destroyImmediately(o);
    }
}

TEST_F(TweenTest, DefaultEaseIsInOutQuad) {
    Object& o = make();
    tween::moveTo(o, {10, 0, 0}, 1.0f);
    // A quarter of the way tells the eases apart: Linear would give 2.5 and InQuad 0.625.
    frames(1, 0.25f);
    EXPECT_NEAR(o.transform().position().x, 1.25f, 1e-4f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndTakesTheStartPositionWhenItEnds) {
    Object& o = make();
    tween::moveTo(o, {10, 0, 0}, 1.0f, {.ease = Ease::Linear, .delay = 0.5f});
    frames(1, 0.25f);
    o.transform().setPosition({2, 0, 0});  // moved during the delay: the tween starts from here
    frames(1, 0.25f);
    EXPECT_NEAR(o.transform().position().x, 2.0f, 1e-4f);
    // The delay used up the first two frames, so these two cover half of the move from 2 to 10: 2
    // + 8 * 0.5 = 6.
    frames(2, 0.25f);
    EXPECT_NEAR(o.transform().position().x, 6.0f, 1e-4f);
    frames(2, 0.25f);
    EXPECT_NEAR(o.transform().position().x, 10.0f, 1e-4f);
}

TEST_F(TweenTest, RunsInGameTime) {
    Object& o = make();
    time().timeScale = 0.2f;
    tween::moveTo(o, {10, 0, 0}, 1.0f, {.ease = Ease::Linear});
    frames(5, 0.25f);  // 0.25 game seconds
    EXPECT_NEAR(o.transform().position().x, 2.5f, 1e-4f);
    time().timeScale = 1.0f;
    // Three frames at full scale add the missing 0.75 game seconds.
    frames(3, 0.25f);
    EXPECT_NEAR(o.transform().position().x, 10.0f, 1e-4f);
}

TEST_F(TweenTest, ANewMoveReplacesTheRunningOneFromWhereTheObjectIs) {
    Object& o = make();
    tween::moveTo(o, {10, 0, 0}, 1.0f, {.ease = Ease::Linear});
    frames(2, 0.25f);  // x = 5
    // A move along another axis still replaces the running one, so x stays at 5 while z runs its
    // full second.
    tween::moveAxis(o, tween::Axis::Z, 4.0f, 1.0f, {.ease = Ease::Linear});
    frames(4, 0.25f);
    const glm::vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);  // the x move is gone
    EXPECT_NEAR(p.z, 4.0f, 1e-4f);
    EXPECT_FALSE(tween::isRunning(o));
}

TEST_F(TweenTest, MoveAxisLeavesTheOtherCoordinatesFree) {
    Object& o = make();
    o.transform().setPosition({1, 2, 3});
    tween::moveAxis(o, tween::Axis::X, -3.0f, 1.0f, {.ease = Ease::Linear});
    frames(2, 0.25f);
    // Changes y in the middle of the move. A tween that wrote back its whole start position would
    // pull y to 2 again.
    o.transform().setPosition({o.transform().position().x, 7, 3});
    frames(2, 0.25f);
    EXPECT_EQ(o.transform().position(), glm::vec3(-3, 7, 3));
}

TEST_F(TweenTest, MoveFromJumpsAtOnceAndComesBackToWhereItStood) {
    Object& o = make();
    o.transform().setPosition({1, 0, 1});
    tween::moveFrom(o, {0, 10, -10}, 0.5f);
    EXPECT_EQ(o.transform().position(), glm::vec3(0, 10, -10));
    frames(1, 0.25f);
    // A second fly-in while the first runs still ends where the object stood before both.
    tween::moveFrom(o, {0, 10, -10}, 0.5f);
    // The second fly-in needs two frames and the third is spare. Had it taken its home from the
    // object's position in mid-flight, it would end short of (1, 0, 1).
    frames(3, 0.25f);
    EXPECT_EQ(o.transform().position(), glm::vec3(1, 0, 1));
}

TEST_F(TweenTest, PunchJoltsWobblesAndComesBackWithoutDrift) {
    EXPECT_FLOAT_EQ(tween::punchCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(tween::punchCurve(0.1f), 1.0f);
    EXPECT_FLOAT_EQ(tween::punchCurve(1.0f), 0.0f);
    EXPECT_LT(tween::punchCurve(0.35f), 0.0f);  // it swings past the rest scale

    Object& o = make();
    tween::punchScale(o, {0.1f, 0, 0.1f}, 1.0f);
    // One tenth of the duration is the peak of the curve, so x becomes 1 + 0.1 * 1 = 1.1.
    frames(1, 0.1f);
    EXPECT_NEAR(o.transform().localScale.x, 1.1f, 1e-4f);
    EXPECT_FLOAT_EQ(o.transform().localScale.y, 1.0f);
    // Punches started on top of each other keep the first rest scale.
    for (int i = 0; i < 3; ++i) {
        // Each later punch starts 0.2 s into the one before, while the scale is still displaced.
        // Taking that scale as the rest value would add up to a drift.
        tween::punchScale(o, {0.1f, 0, 0.1f}, 1.0f);
        frames(2, 0.1f);
    }
    // The last punch has 0.8 s left, and 1.2 s leaves room to spare.
    frames(12, 0.1f);
    EXPECT_EQ(o.transform().localScale, glm::vec3(1.0f));
    EXPECT_FALSE(tween::isRunning(o));
}

TEST_F(TweenTest, ShakeStaysWithinADyingAmountAndEndsAtRest) {
    Object& o = make();
    o.transform().localScale = glm::vec3(2.0f);
    tween::shakeScale(o, {0.5f, 0.5f, 0.0f}, 1.0f, {.ease = Ease::Linear});
    bool moved = false;
    for (int i = 1; i <= 10; ++i) {
        frames(1, 0.1f);
        // The bound shrinks linearly: after frame 4 it is 0.5 * 0.6 = 0.3, and after frame 10 just
        // the rounding margin remains.
        const float limit = 0.5f * (1.0f - 0.1f * static_cast<float>(i)) + 1e-5f;
        const glm::vec3 s = o.transform().localScale;
        EXPECT_LE(std::abs(s.x - 2.0f), limit) << "frame " << i;
        EXPECT_LE(std::abs(s.y - 2.0f), limit) << "frame " << i;
        EXPECT_FLOAT_EQ(s.z, 2.0f);
        // Without this flag a shake that did nothing would pass every bound.
        moved = moved || s.x != 2.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(o.transform().localScale, glm::vec3(2.0f));
}

TEST_F(TweenTest, FadeChangesOnlyTheObjectsOwnMaterialAlpha) {
    Object& o = make();
    auto& r = o.add<MeshRenderer>();
    r.material()->color = {1, 0, 0, 1};
    Object& child = make("child");
    child.setParent(&o);
    auto& rc = child.add<MeshRenderer>();
    tween::fadeTo(o, 0.0f, 1.0f, {.ease = Ease::Linear});
    frames(2, 0.25f);
    EXPECT_NEAR(r.material()->color.a, 0.5f, 1e-4f);
    // The fade started on the parent reaches the renderer of its child too.
    EXPECT_NEAR(rc.material()->color.a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(r.material()->color.r, 1.0f);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(r.material()->color.a, 0.0f);
}

TEST_F(TweenTest, StopAndDestructionEndTweens) {
    Object& a = make("a");
    a.transform().localScale = glm::vec3(1.0f);
    tween::punchScale(a, {1, 1, 1}, 1.0f);
    tween::moveTo(a, {5, 0, 0}, 1.0f);
    frames(1, 0.1f);
    tween::stop(a);
    EXPECT_FALSE(tween::isRunning(a));
    EXPECT_EQ(a.transform().localScale, glm::vec3(1.0f));  // the punch gives its rest scale back
    // A stopped move stays where it had got to, unlike the punch, whose scale is undone.
    const float x = a.transform().position().x;
    frames(3, 0.1f);
    EXPECT_FLOAT_EQ(a.transform().position().x, x);

    Object& b = make("b");
    tween::moveTo(b, {5, 0, 0}, 1.0f);
    world().destroy(b);
    frames(3, 0.1f);  // the tween of the dead object goes quietly
    EXPECT_EQ(world().find("b"), nullptr);
}

}  // namespace
}  // namespace pf
