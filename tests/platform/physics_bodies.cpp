// Bodies: force modes, the explosion force, constraints, content keys, dumps and determinism.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// Tests how rigid bodies answer forces, constraints, moves from code and scaled time, and how
// content loading and dumps treat them. Bodies come from ball, which leaves out gravity and spin
// drag so results can be worked out by hand, or from inline JSON; a test then runs frames and
// reads back velocity, pose or dump. Frames of kStep make frame and physics step equal. The
// determinism test uses oneShot, which builds its own scene and expects a freshly set up engine.
constexpr float kStep = physics::kFixedStep;

class PhysicsBodies : public test::TestWorld {
protected:
    // A free-floating body (no gravity) with a sphere collider at x.
    RigidBody& ball(float x, float mass = 1.0f, const char* name = "ball") {
        Object& o = world().create(name);
        o.transform().localPosition = {x, 0.0f, 0.0f};
        auto& b = o.add<RigidBody>();
        b.mass = mass;
        b.useGravity = false;
        b.angularDrag = 0.0f;
        o.add<SphereCollider>().radius = 0.5f;
        world().awaken(o);
        return b;
    }
};

// Force and Impulse divide the push by the mass, Acceleration and VelocityChange ignore it; Force
// and Acceleration also scale by the step. With mass 2, a Force of 10 over a 0.02 s step gives 10
// / 2 × 0.02 = 0.1.
TEST_F(PhysicsBodies, ForceModesChangeVelocityByTheirRule) {
    struct Case {
        ForceMode mode;
        float mass;
        float dv;  // expected change of velocity along x for a push of 10
    } cases[] = {
        {ForceMode::Force, 1.0f, 10.0f * kStep},   {ForceMode::Force, 2.0f, 5.0f * kStep},
        {ForceMode::Impulse, 1.0f, 10.0f},         {ForceMode::Impulse, 2.0f, 5.0f},
        {ForceMode::Acceleration, 2.0f, 10.0f * kStep}, {ForceMode::VelocityChange, 2.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " mass " << c.mass);
        RigidBody& b = ball(0.0f, c.mass);
        b.addForce({10.0f, 0.0f, 0.0f}, c.mode);
        frames(1, kStep);
        EXPECT_NEAR(b.velocity().x, c.dv, 1e-4f);
        // A force acts for one step only.
        frames(1, kStep);
        EXPECT_NEAR(b.velocity().x, c.dv, 1e-4f);
        // The next case puts its ball at the same spot, so this one has to be gone or the two
        // would overlap and push each other apart.
        world().destroyImmediately(b.object());
    }
}

TEST_F(PhysicsBodies, ExplosionFallsOffLinearlyToTheRadius) {
    // Ball surface at distance d from the centre (origin); radius 4, power 50.
    struct Case {
        float d;
        float factor;  // 1 − d / r, or 0 at and beyond r
    } cases[] = {{0.0f, 1.0f}, {2.0f, 0.5f}, {4.0f, 0.0f}, {5.0f, 0.0f}};
    for (ForceMode mode : {ForceMode::Force, ForceMode::Impulse}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "d " << c.d << " mode " << static_cast<int>(mode));
            // The sphere's radius of 0.5 is added so that its surface, not its middle, lies d from
            // the blast.
            RigidBody& b = ball(c.d + 0.5f, 2.0f);
            b.addExplosionForce(50.0f, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, mode);
            frames(1, kStep);
            // At d = 2 the mass of 2 turns 50 × 0.5 into 12.5 for Impulse, and into 12.5 × 0.02 =
            // 0.25 for Force, which acts over one step.
            const float push = 50.0f * c.factor / 2.0f * (mode == ForceMode::Force ? kStep : 1.0f);
            EXPECT_NEAR(b.velocity().x, push, 1e-4f);
            EXPECT_NEAR(b.velocity().y, 0.0f, 1e-5f);
            // Applied at the nearest point, on the line through the centre: no spin.
            EXPECT_NEAR(glm::length(b.angularVelocity()), 0.0f, 1e-4f);
            world().destroyImmediately(b.object());
        }
    }
}

TEST_F(PhysicsBodies, ExplosionUpwardsModifierLowersTheCentre) {
    RigidBody& b = ball(2.5f);
    // The modifier lowers the point the push comes from, not the one the falloff is measured from:
    // the distance stays 2, giving 5, where √5 from the lowered point would give about 4.4. No
    // frame runs before the checks, so the impulse has to show at once.
    b.addExplosionForce(10.0f, {0.0f, 0.0f, 0.0f}, 4.0f, 1.0f, ForceMode::Impulse);
    // Nearest point (2, 0, 0), pushed from (0, −1, 0): up and out, magnitude 10 × (1 − 2/4).
    const glm::vec3 dir = glm::normalize(glm::vec3(2.0f, 1.0f, 0.0f));
    EXPECT_NEAR(b.velocity().x, 5.0f * dir.x, 1e-4f);
    EXPECT_NEAR(b.velocity().y, 5.0f * dir.y, 1e-4f);
}

TEST_F(PhysicsBodies, FrozenHeightHoldsWhileXAndZMove) {
    // Gravity is left on and the content asks for an upward speed of 4, so the constraint has to
    // cancel both for the height to stay at 3.
    auto objs = load(R"({"objects": [
        {"name": "piece", "position": [0, 3, 0], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2},
         "body": {"mass": 1, "constraints": ["freezePositionY", "freezeRotation"], "velocity": [1, 4, -2]}}]})");
    RigidBody* b = objs[0]->get<RigidBody>();
    frames(30);
    const glm::vec3 p = objs[0]->transform().position();
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_GT(p.x, 0.4f);
    EXPECT_LT(p.z, -0.8f);
    EXPECT_EQ(b->velocity().y, 0.0f);
    // freezeRotation has to drop the torque at the call itself, since no frame runs before the
    // check.
    b->addTorque({0, 5, 0}, ForceMode::Impulse);
    EXPECT_EQ(glm::length(b->angularVelocity()), 0.0f);
    // Cleared: gravity takes it down.
    b->setConstraints(Constraints::None);
    frames(10);
    EXPECT_LT(objs[0]->transform().position().y, 3.0f);
}

TEST_F(PhysicsBodies, CodeMovingAnObjectTeleportsItsBody) {
    RigidBody& b = ball(0.0f);
    b.setVelocity({1.0f, 0.0f, 0.0f});
    frames(5, kStep);
    b.object().transform().setPosition({10.0f, 2.0f, 0.0f});
    frames(1, kStep);
    // The step after the move starts from the new place and keeps the old velocity: 10 + 1 × 0.02
    // = 10.02.
    EXPECT_NEAR(b.object().transform().position().x, 10.0f + kStep, 1e-5f);
    EXPECT_NEAR(b.position().y, 2.0f, 1e-6f);
    EXPECT_NEAR(b.velocity().x, 1.0f, 1e-6f);
}

TEST_F(PhysicsBodies, StepsFollowGameTimeAndInterpolateBetweenThem) {
    RigidBody& b = ball(0.0f);
    b.setVelocity({1.0f, 0.0f, 0.0f});
    time().timeScale = 0.2f;
    const long long before = physics::stepCount();
    frames(50, 0.02f);  // 1 s of real time = 0.2 s of game time
    EXPECT_EQ(physics::stepCount() - before, 10);
    EXPECT_NEAR(b.object().transform().position().x, 0.2f, 1e-5f);
    // Two frames in, 0.008 s of a step has built up: drawn 40 % of the way to the next pose.
    frames(2, 0.02f);
    const physics::Pose drawn = physics::interpolatedPose(b.object());
    // The drawn pose lies between the last two steps: 0.18 + 0.4 × 0.02 = 0.188. The body itself
    // stays at 0.2, because 0.008 s is too short for an eleventh step.
    EXPECT_NEAR(drawn.position.x, 0.2f - kStep + 0.4f * kStep, 1e-4f);
    EXPECT_LE(drawn.position.x, b.object().transform().position().x);
}

TEST_F(PhysicsBodies, SleepingAndWaking) {
    auto objs = load(R"({"objects": [
        {"name": "board", "collider": {"shape": "box", "size": [10, 0.5, 10]}},
        {"name": "piece", "position": [0, 0.36, 0], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2},
         "body": {}}]})");
    RigidBody* b = objs[1]->get<RigidBody>();
    // The board's top is at 0.25 and the piece's underside at 0.26, so it drops 0.01 and has the
    // remaining frames to come to rest.
    frames(240);
    EXPECT_TRUE(b->isSleeping());
    b->wakeUp();
    EXPECT_FALSE(b->isSleeping());
    b->sleep();
    EXPECT_TRUE(b->isSleeping());
}

TEST_F(PhysicsBodies, ContentErrorsNameTheFileAndThePlace) {
    struct Case {
        const char* object;
        const char* expected;
    } cases[] = {
        {R"({"name": "a", "collider": {"shape": "cone"}})", R"(inline.json: objects[0] "a": "collider": expected "shape")"},
        {R"({"name": "a", "collider": [{"shape": "box"}, 3]})", R"("collider[1]": expected an object)"},
        {R"({"name": "a", "collider": {"shape": "box", "size": 1}})", R"(BoxCollider: field "size": expected an array of 3 numbers)"},
        {R"({"name": "a", "body": {"constraints": "freezeY"}})", R"(RigidBody: field "constraints": expected "none")"},
        {R"({"name": "a", "collider": {"shape": "mesh", "vertices": [[0,0,0]], "triangles": [0, 0, 1]}})",
         R"("triangles": expected indices from 0 to 0)"},
    };
    for (const Case& c : cases) {
        // Calls the builder directly because its error text is under test; expected holds a part
        // of that text.
        auto made = buildObjects(nlohmann::json::parse(std::string(R"({"objects": [)") + c.object + "]}"), "inline.json");
        ASSERT_FALSE(made.ok()) << c.object;
        EXPECT_NE(made.error().find(c.expected), std::string::npos) << made.error();
        EXPECT_EQ(made.error().find('\n'), std::string::npos);
    }
}

TEST_F(PhysicsBodies, DumpShowsEachBody) {
    load(R"({"objects": [{"name": "piece", "collider": {"shape": "sphere"},
        "body": {"mass": 2, "useGravity": false, "velocity": [1, 0, 0], "constraints": "freezePositionY"}}]})");
    frames(1);
    auto dump = Engine::get().dump();
    const auto& body = dump["objects"][0]["body"];
    EXPECT_EQ(body["mass"], 2.0f);
    EXPECT_EQ(body["velocity"][0], 1.0f);
    EXPECT_EQ(body["sleeping"], false);
    EXPECT_EQ(body["constraints"], "freezePositionY");
    EXPECT_EQ(dump["stateHash"].get<std::string>().size(), 16u);
}

// One shot on a small board, run twice from a fresh engine.
std::string oneShot() {
    std::string objects = R"({"name": "board", "collider": {"shape": "box", "size": [10, 0.5, 10]}})";
    // A 4 × 4 grid one unit apart; the pieces are 0.9 wide, so 0.1 stays free between neighbours.
    // i / 4 is an integer division that picks the row: i = 6 gives x = 2 − 1.5 = 0.5 and z = 1 −
    // 1.5 = −0.5.
    for (int i = 0; i < 16; ++i)
        objects += R"(, {"name": "p)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 4 - 1.5) +
                   ", 0.36, " + std::to_string(i / 4 - 1.5) +
                   R"(], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2}, "body": {}})";
    auto made = buildObjects(nlohmann::json::parse(R"({"objects": [)" + objects + "]}"), "inline.json");
    EXPECT_TRUE(made.ok());
    world().awaken(made.value());
    Engine::get().frame(1.0f / 60.0f);
    // The blast sits just over p10, whose top starts at 0.46. The sphere reaches the board as
    // well, which has no body and is passed over by the null check.
    for (Collider* c : physics::overlapSphere({0.5f, 0.52f, 0.5f}, 2.0f))
        if (RigidBody* b = c->object().get<RigidBody>()) b->addExplosionForce(50.0f, {0.5f, 0.52f, 0.5f}, 2.0f);
    for (int i = 0; i < 180; ++i) Engine::get().frame(1.0f / 60.0f);
    return Engine::get().dump()["stateHash"].get<std::string>();
}

TEST_F(PhysicsBodies, SameSceneAndInputGiveTheSameState) {
    const std::string first = oneShot();
    Engine::get().reset();
    Engine::get().init(config);
    const std::string second = oneShot();
    EXPECT_EQ(first, second);
    // The hash does see the bodies: moving one piece changes it.
    world().find("p3")->transform().localPosition.x += 1e-3f;
    // Compared with second, since that is the scene still loaded; no frame runs in between, so the
    // hash has to read the moved transform directly.
    EXPECT_NE(Engine::get().dump()["stateHash"].get<std::string>(), second);
}

}  // namespace
}  // namespace pf
