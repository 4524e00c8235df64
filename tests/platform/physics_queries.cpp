// Ray casts and overlap spheres: nearest hit, layers, triggers, several colliders per object.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// Checks ray casts and overlap spheres against one fixed row of colliders. SetUp lays the row out
// before each test, and the expected names and distances rest on its positions, so moving an
// object there changes results throughout. Most ray checks go through hit, which reduces a cast to
// the name of the object struck. Whether rays count triggers is a global switch, so the ray tests
// set it before casting.
class PhysicsQueries : public test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        // Along +x: a trigger at 2, an ignore-raycast box at 4, a box at 6, a body with two
        // colliders (own sphere and a child box) at 8.
        load(R"({"objects": [
            {"name": "trigger", "position": [2, 0, 0], "collider": {"shape": "box", "isTrigger": true}},
            {"name": "hidden", "layer": 2, "position": [4, 0, 0], "collider": {"shape": "box"}},
            {"name": "wall", "position": [6, 0, 0], "collider": {"shape": "box"}},
            {"name": "piece", "position": [8, 0, 0], "collider": [{"shape": "sphere", "radius": 0.5},
                                                                  {"shape": "box", "center": [0, 3, 0]}],
             "body": {"useGravity": false},
             "children": [{"name": "knob", "position": [0, 0, 1], "collider": {"shape": "sphere", "radius": 0.25}}]}]})");
    }
    std::string hit(const physics::Ray& ray, float maxDistance = physics::kInfinity,
                    int mask = physics::kDefaultRaycastLayers) {
        physics::RaycastHit h;
        if (!physics::raycast(ray, h, maxDistance, mask)) return "";
        // Names the collider's own object, not the body's: a ray that strikes the child gives
        // knob, not piece.
        return h.collider->object().name();
    }
};

TEST_F(PhysicsQueries, RayFindsTheNearestCountedCollider) {
    const physics::Ray along{{0, 0, 0}, {1, 0, 0}};
    struct Case {
        bool triggers;
        physics::Ray ray;
        // A limit of 5 stops short of the wall, whose near face is at 5.5, so that case finds
        // nothing.
        float maxDistance;
        // The hidden box is on layer 2, which the default mask leaves out, so the ray passes
        // through to the wall unless all layers are asked for.
        int mask;
        const char* expected;
    } cases[] = {
        {true, along, physics::kInfinity, physics::kDefaultRaycastLayers, "trigger"},
        {false, along, physics::kInfinity, physics::kDefaultRaycastLayers, "wall"},
        {false, along, physics::kInfinity, physics::kAllLayers, "hidden"},
        {false, along, 5.0f, physics::kDefaultRaycastLayers, ""},
        {false, {{20, 0, 0}, {-1, 0, 0}}, physics::kInfinity, physics::kDefaultRaycastLayers, "piece"},
        {false, {{8, 0, 10}, {0, 0, -1}}, physics::kInfinity, physics::kDefaultRaycastLayers, "knob"},
        {false, {{0, 10, 0}, {0, 1, 0}}, physics::kInfinity, physics::kDefaultRaycastLayers, ""},
    };
    for (const Case& c : cases) {
        physics::setQueriesHitTriggers(c.triggers);
        EXPECT_EQ(hit(c.ray, c.maxDistance, c.mask), c.expected)
            << "from " << c.ray.origin.x << "," << c.ray.origin.z << " triggers " << c.triggers;
    }
}

TEST_F(PhysicsQueries, RayHitReportsPointNormalAndDistance) {
    physics::setQueriesHitTriggers(false);
    physics::RaycastHit h;
    // The direction has length 2, which must not leak into the result: the distance comes back in
    // world units, 6 − 0.5 = 5.5, and not as 2.75 multiples of the direction.
    ASSERT_TRUE(physics::raycast({{0, 0, 0}, {2, 0, 0}}, h));
    EXPECT_NEAR(h.distance, 5.5f, 1e-3f);
    EXPECT_NEAR(h.point.x, 5.5f, 1e-3f);
    EXPECT_NEAR(h.normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(h.rigidbody(), nullptr);
}

TEST_F(PhysicsQueries, OverlapSphereListsEveryColliderInJoinOrder) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        // The piece owns a sphere and a box under one name; the suffix tells them apart.
        for (Collider* c : cs) out.push_back(c->object().name() + (dynamic_cast<BoxCollider*>(c) ? "/box" : ""));
        return out;
    };
    // Every layer and triggers too.
    EXPECT_EQ(names(physics::overlapSphere({3, 0, 0}, 1.2f)), (std::vector<std::string>{"trigger/box", "hidden/box"}));
    // The own sphere and the child count separately; the box 3 above does not reach. (The
    // child was created first: it joined first.)
    EXPECT_EQ(names(physics::overlapSphere({8, 0, 0.5f}, 0.6f)), (std::vector<std::string>{"knob", "piece"}));
    // The sphere's top is 1.5 away and the box's underside 0.5, both within 1.6; the knob, about
    // 1.99 away, stays out.
    EXPECT_EQ(names(physics::overlapSphere({8, 2, 0}, 1.6f)), (std::vector<std::string>{"piece", "piece/box"}));
    EXPECT_TRUE(physics::overlapSphere({0, 50, 0}, 1.0f).empty());
}

TEST_F(PhysicsQueries, DeactivatedCollidersLeaveTheQueries) {
    physics::setQueriesHitTriggers(false);
    world().find("wall")->setActive(false);
    // No frame runs after the switch, so the query has to see it at once.
    EXPECT_EQ(hit({{0, 0, 0}, {1, 0, 0}}), "piece");
    world().find("wall", true)->setActive(true);
    EXPECT_EQ(hit({{0, 0, 0}, {1, 0, 0}}), "wall");
}

}  // namespace
}  // namespace pf
