// Arrows, kick-start bodies, delayed projectiles and followers on small floating fixtures, plus the
// shipped gadget templates on a real board.
#include <glm/glm.hpp>

#include "game/blast/js_customimpulse.h"
#include "game/blast/js_follow.h"
#include "game/shot_helpers.h"
#include "platform/log/Log.h"

using nlohmann::json;

namespace {

// Checks gadget behaviour by building small JSON scenes, stepping them, and comparing velocities
// and positions with values worked out by hand. Most tests pass floating bodies to bare(), which
// loads the scene and runs its first frame, so start-up kicks have already happened when a test
// first reads a body. Later steps are counted in frames or seconds, and further kicks are
// requested by sending a component a method name. The last two tests use shot::World's start()
// instead, to put the shipped templates on a board. Table-driven tests tear the world down and set
// it up again for each case.
class BlastGadgets : public shot::World {
protected:
    // Builds a scene of these objects alone (no level furniture) and runs its first frame.
    void bare(const json& objects) {
        load(json({{"objects", objects}}).dump());
        frames(1);
    }
};

// Three plain numbers in braces become a JSON array, the form positions and velocities take in a
// scene.
json vec(glm::vec3 v) { return {v.x, v.y, v.z}; }

// A body floating without gravity or drag, so only the gadget changes its velocity.
json floater(const std::string& name, const std::string& tag, glm::vec3 at, glm::vec3 v, float mass = 0.1f,
             glm::vec3 spin = glm::vec3(0.0f)) {
    // The sphere's radius of 0.3 enters the contact distances below: it touches another surface
    // when its centre is 0.3 away, and another floater at 0.6.
    return {{"name", name},
            {"tag", tag},
            {"position", vec(at)},
            {"body",
             {{"mass", mass},
              {"useGravity", false},
              {"angularDrag", 0},
              {"velocity", vec(v)},
              {"angularVelocity", vec(spin)}}},
            {"collider", {{"shape", "sphere"}, {"radius", 0.3}}}};
}

// Has no body, only a trigger volume reaching 0.2 from its centre along x and z. Yaw turns the
// whole object, so it sets the push direction.
json arrow(glm::vec3 at, float yaw, float power) {
    return {{"name", "arrow"},
            {"position", vec(at)},
            {"rotation", {0, yaw, 0}},
            {"collider", {{"shape", "box"}, {"size", {0.4, 0.6, 0.4}}, {"isTrigger", true}}},
            {"components", {{{"type", "Arrow"}, {"fields", {{"_power", power}}}}}}};
}

// The object is taken by value, so the caller's copy stays as it was. Assigning "components"
// replaces a list already there, and json::array keeps the single entry a list.
json withComponent(json object, const std::string& type, const json& fields) {
    object["components"] = json::array({{{"type", type}, {"fields", fields}}});
    return object;
}

// Compares axis by axis without ending the test, so one wrong vector can report up to three
// failures. Those point into this helper, and the SCOPED_TRACE in the looping tests tells which
// case was running.
void expectVec(glm::vec3 got, glm::vec3 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The push replaces the incoming velocity and is not added to it: at power 25 along +x the piece
// ends at 25 × 0.2 = 5, not 3 + 5 = 8, and sent back at power 5 it ends at -1, not 3 - 1 = 2. The
// last two rows show that the tag decides who is caught.
TEST_F(BlastGadgets, ArrowStopsColouredPiecesAndPushesThemAlongItsFacing) {
    // The mover starts 1.5 units west of the arrow at 3 units per second along +x, spinning about y.
    // A push of P for one 0.02 s step gives a body of mass 0.1 a speed of P × 0.2.
    struct Case {
        const char* name;
        const char* tag;
        float yaw;  // arrow facing: 0 is +z, 90 is +x, 180 is -z
        float power;
        glm::vec3 after;  // velocity once past the arrow
    } cases[] = {
        {"white turned north", "Checker_white", 0, 10, {0, 0, 2}},
        {"black turned south", "Checker_black", 180, 10, {0, 0, -2}},
        {"black sped up along its way", "Checker_black", 90, 25, {5, 0, 0}},
        {"white sent back", "Checker_white", -90, 5, {-1, 0, 0}},
        {"no power only stops", "Checker_white", 0, 0, {0, 0, 0}},
        {"protected piece passes", "Checker_deathProtect", 0, 10, {3, 0, 0}},
        {"untagged body passes", "Untagged", 0, 10, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so no body or velocity from the previous row can be found
        // under the same name.
        TearDown();
        SetUp();
        bare(json::array({arrow({0, 0, 0}, c.yaw, c.power),
                          floater("mover", c.tag, {-1.5f, 0, 0}, {3, 0, 0}, 0.1f, {0, 2, 0})}));
        // The gap to the volume is 1 unit, covered in about 0.33 s at 3 units per second, so 0.6 s
        // leaves time for the contact and the push.
        run(0.6);
        pf::RigidBody* body = shot::bodyOf("mover");
        ASSERT_NE(body, nullptr);
        expectVec(body->velocity(), c.after, 1e-2f);
        EXPECT_NEAR(body->angularVelocity().y, 2.0f, 1e-2f) << "the spin is the piece's own";
        // A piece turned or stopped leaves from where it touched the volume (x = -0.5): the
        // incoming speed is gone entirely.
        if (c.after.x == 0.0f) {
            // The box reaches 0.2 and the sphere 0.3, so they touch at x = -0.5. At 3 units per
            // second a 0.02 s step covers 0.06, so the 0.1 tolerance allows for a contact noticed
            // one step late.
            EXPECT_NEAR(body->position().x, -0.5f, 0.1f);
        }
    }
}

TEST_F(BlastGadgets, ArrowPushScalesWithTheBodysMassAndIgnoresTheArrowsScale) {
    // A push acts for one step by mass; a stretched arrow still pushes by its facing alone.
    for (float mass : {0.1f, 0.2f}) {
        SCOPED_TRACE(mass);
        TearDown();
        SetUp();
        json a = arrow({0, 0, 0}, 0, 10);
        // Stretched along the push direction: if the scale leaked into the push, the result would
        // be three times too large.
        a["scale"] = {1, 1, 3};
        bare(json::array({a, floater("mover", "Checker_black", {-1.5f, 0, 0}, {3, 0, 0}, mass)}));
        run(0.6);
        // Force × step ÷ mass: 10 × 0.02 / 0.1 = 2 for the light body and 10 × 0.02 / 0.2 = 1 for
        // the heavy one.
        expectVec(shot::bodyOf("mover")->velocity(), {0, 0, 10 * 0.02f / mass}, 1e-2f);
    }
}

TEST_F(BlastGadgets, AddImpulseKicksFromTheFirstFrameByMassAndOnDemand) {
    for (float mass : {1.0f, 2.0f}) {
        SCOPED_TRACE(mass);
        TearDown();
        SetUp();
        bare(json::array(
            {withComponent(floater("kick", "Untagged", {0, 0, 0}, {0, 0, 0}, mass), "js_AddImpulse", {{"power", {0, 0, 5}}})}));
        pf::RigidBody* body = shot::bodyOf("kick");
        // An impulse divides by mass, with no step length in it: power 5 gives 5 at mass 1 and 2.5
        // at mass 2.
        expectVec(body->velocity(), {0, 0, 5 / mass});
        frames(1);
        EXPECT_GT(body->position().z, 0.0f);
        pf::world().send(body->object(), "js_AddImpulse", "AddImpulse");
        // Read with no frame in between, so the sent kick must act at once. It adds to the first,
        // giving 10 / mass.
        expectVec(body->velocity(), {0, 0, 10 / mass});
    }
}

TEST_F(BlastGadgets, ProjectileLiesStillThroughItsDelayThenFiresAlongItsDirection) {
    // Default direction (0, 0, 0.3) × speed 10 on a body of mass 1: a kick to 3 units per second.
    struct Case {
        const char* name;
        float timeScale;
        // The delay runs on scaled time: 2 s at a scale of 0.2 lasts 2 / 0.2 = 10 unscaled
        // seconds. Each pair brackets that moment.
        double stillFor, firedBy;  // unscaled seconds
    } cases[] = {
        {"normal time", 1.0f, 1.95, 2.05},
        {"slow motion stretches the wait", 0.2f, 9.9, 10.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        bare(json::array({withComponent(floater("shot", "Untagged", {0, 0, 0}, {0, 0, 0}, 1.0f), "js_customimpulse",
                                        {{"speed", 10}, {"startDelay", 2}})}));
        pf::RigidBody* body = shot::bodyOf("shot");
        // Starts at 1 because bare() has already run a frame. At 60 frames per second the first
        // bound of 1.95 s is frame 117 and the second, 2.05 s, is frame 123.
        int frame = 1;
        for (; frame < static_cast<int>(c.stillFor * 60); ++frame) {
            // Written before every frame, so the whole wait runs at this scale even if something
            // resets it in between.
            pf::time().timeScale = c.timeScale;
            frames(1);
        }
        expectVec(body->velocity(), {0, 0, 0});
        expectVec(body->position(), {0, 0, 0});
        for (; frame < static_cast<int>(c.firedBy * 60); ++frame) {
            pf::time().timeScale = c.timeScale;
            frames(1);
        }
        expectVec(body->velocity(), {0, 0, 3});
    }
}

TEST_F(BlastGadgets, ProjectileWithoutDelayFiresInTheNextFrameAndDefaultSpeedKicksNothing) {
    bare(json::array({withComponent(floater("now", "Untagged", {0, 0, 0}, {0, 0, 0}, 1.0f), "js_customimpulse",
                                    {{"direction", {1, 0, 0}}, {"speed", 4}}),
                      withComponent(floater("idle", "Untagged", {5, 0, 0}, {0, 0, 0}, 1.0f), "js_customimpulse",
                                    json::object())}));
    // The first frame started both routines; neither may fire inside it.
    expectVec(shot::bodyOf("now")->velocity(), {0, 0, 0});
    frames(1);
    expectVec(shot::bodyOf("now")->velocity(), {4, 0, 0});
    // At 4 units per second "now" reaches about x = 4, short of x = 4.4 where it would touch
    // "idle" at x = 5. A longer run or a faster shot would let it knock "idle" and spoil the next
    // check.
    run(1.0);
    expectVec(shot::bodyOf("idle")->velocity(), {0, 0, 0});
    auto* idle = shot::bodyOf("idle")->object().get<js_customimpulse>();
    // Shows that the missing kick comes from the speed: the direction is not zero.
    expectVec(idle->direction, {0, 0, 0.3f}, 1e-6f);
}

TEST_F(BlastGadgets, EveryFireProjectileFiresOnceAfterItsOwnDelay) {
    bare(json::array({withComponent(floater("shot", "Untagged", {0, 0, 0}, {0, 0, 0}, 1.0f), "js_customimpulse",
                                    {{"speed", 10}, {"startDelay", 1}})}));
    pf::RigidBody* body = shot::bodyOf("shot");
    run(0.5);
    // Sent while the first launch is still waiting. It must neither cancel nor restart that wait,
    // and its own 1 s delay ends at about t = 1.5.
    pf::world().send(body->object(), "js_customimpulse", "FireProjectile");
    run(0.6);  // t ≈ 1.1: the start launch has fired, the second not yet
    expectVec(body->velocity(), {0, 0, 3});
    run(0.5);  // t ≈ 1.6
    expectVec(body->velocity(), {0, 0, 6});
    // A long tail, to catch a launch that repeats.
    run(2.0);
    expectVec(body->velocity(), {0, 0, 6});
}

TEST_F(BlastGadgets, KickersWithoutABodyApplyNothing) {
    bare(json::array({{{"name", "plain"},
                       {"position", {1, 2, 3}},
                       {"components",
                        {{{"type", "js_AddImpulse"}, {"fields", {{"power", {0, 0, 5}}}}},
                         {{"type", "js_customimpulse"}, {"fields", {{"speed", 10}}}}}}}}));
    pf::Object* plain = pf::world().find("plain");
    pf::world().send(*plain, "js_AddImpulse", "AddImpulse");
    pf::world().send(*plain, "js_customimpulse", "FireProjectile");
    // Gives the delayed launches frames in which to run and find no body.
    run(0.5);
    expectVec(plain->transform().position(), {1, 2, 3});
    // Position alone would not reveal a complaint about the missing body, so an error in the
    // captured log also fails the test.
    for (auto& line : pf::log::captured())
        if (line.level == pf::log::Level::Error) ADD_FAILURE() << line.text;
}

TEST_F(BlastGadgets, FollowerSitsOnItsTargetEveryFrameAndStaysWhenItIsGone) {
    bare(json::array({floater("target", "Untagged", {0, 1, 0}, {2, 0, 1}),
                      {{"name", "ring"},
                       {"position", {9, 9, 9}},
                       {"rotation", {0, 45, 0}},
                       {"scale", {2, 1, 2}},
                       {"components", {{{"type", "js_follow"}, {"fields", {{"target", "target"}}}}}}},
                      {{"name", "loose"},
                       {"position", {4, 4, 4}},
                       {"components", {{{"type", "js_follow"}}}}}}));
    pf::Object* ring = pf::world().find("ring");
    pf::Object* target = pf::world().find("target");
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // Exact equality: the follower must copy the position in the same frame. Trailing by one
        // frame would leave it about 0.03 units behind in x.
        EXPECT_EQ(ring->transform().position(), target->transform().position()) << "frame " << i;
    }
    // Only the position is taken over; the ring keeps its own rotation and scale.
    EXPECT_NEAR(ring->transform().eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_EQ(ring->transform().localScale, glm::vec3(2, 1, 2));
    pf::world().destroy(*target);
    // The resting position is read after this frame, so a last move during it is allowed and only
    // later drift fails.
    frames(1);
    glm::vec3 last = ring->transform().position();
    frames(5);
    EXPECT_EQ(ring->transform().position(), last);
    // Without a target field the follower stays where the scene put it.
    EXPECT_EQ(pf::world().find("loose")->transform().position(), glm::vec3(4, 4, 4));
}

// The shipped templates on a real board: the arrow catches a sliding piece and sends it along its
// facing, and the player can still aim at the grid point under an arrow.
TEST_F(BlastGadgets, ShippedArrowBanksASlidingPieceAndLetsTheAimThrough) {
    start(json::array({shot::board({0, -0.2f, 0}, {15, 0.4f, 15}),
                       {{"name", "arrow"}, {"template", "templates/gadgets/arrow.json"}, {"position", {1, 0, 0}}},
                       shot::piece("black", "black", {-1, 0.2f, 0})}));
    shot::bodyOf("black")->setVelocity({5, 0, 0});
    run(2.5);
    // Stops the test here if the piece is no longer in the world, since the next line dereferences
    // its body.
    ASSERT_NE(shot::bodyOf("black"), nullptr);
    glm::vec3 p = shot::bodyOf("black")->position();
    EXPECT_NEAR(p.x, 1.0f, 0.75f) << "stopped at the arrow";
    EXPECT_GT(p.z, 2.0f) << "sent along +z";

    shot::pointAt({1, 0, 0});
    shot::hold("Fire1", true);
    frames(1);
    EXPECT_TRUE(shot::click().sw_click);
    // The marker's x and z are the arrow's own, so the arrow's volume did not divert the aim.
    expectVec(shot::markerPosition(), {1, 0.52f, 0});
}

TEST_F(BlastGadgets, ShippedStrikersCarryTheirKicks) {
    // The two strikers run in separate lanes, z = -2 and z = 2, so neither disturbs the other.
    // Overrides key components by type name, unlike the component arrays of the fixtures above.
    start(json::array({shot::board({0, -0.2f, 0}, {9, 0.4f, 9}),
                       {{"name", "kick"},
                        {"template", "templates/gadgets/kick_start.json"},
                        {"position", {-3, 0.2f, -2}},
                        {"overrides", {{".", {{"components", {{"js_AddImpulse", {{"power", {0.6, 0, 0}}}}}}}}}}},
                       {{"name", "late"},
                        {"template", "templates/gadgets/projectile.json"},
                        {"position", {-3, 0.2f, 2}},
                        {"overrides",
                         {{".",
                           {{"components",
                             {{"js_customimpulse", {{"direction", {1, 0, 0}}, {"speed", 1.2}, {"startDelay", 1}}}}}}}}}},
                       {{"name", "ring"},
                        {"template", "templates/gadgets/follow_ring.json"},
                        {"overrides", {{".", {{"components", {{"js_follow", {{"target", "late"}}}}}}}}}}}));
    // Read right after start(), so the kick must come without delay. An impulse of 0.6 passes 1
    // unit per second only on a body lighter than 0.6.
    EXPECT_GT(shot::bodyOf("kick")->velocity().x, 1.0f);
    run(0.9);
    EXPECT_NEAR(shot::bodyOf("late")->position().x, -3.0f, 0.02f) << "still before its delay";
    run(2.0);
    // About 1.9 s after the launch, the shot must have covered more than one unit.
    EXPECT_GT(shot::bodyOf("late")->position().x, -2.0f);
    EXPECT_EQ(pf::world().find("ring")->transform().position(), pf::world().find("late")->transform().position());
}

}  // namespace
