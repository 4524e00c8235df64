// Trigger enter/exit and contact begin events, in the order behaviours hear them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// Writes every physics event it hears to a shared log as "receiver: event other".
struct Listener : Behaviour {
    // Has to be set before any event arrives, because the handlers use it unchecked; listen does
    // so before it wakes the object.
    std::vector<std::string>* log = nullptr;
    bool stopOnEnter = false;
    bool destroyOnContact = false;
    void onTriggerEnter(Collider& other) override {
        log->push_back(object().name() + ": enter " + other.object().name());
        if (stopOnEnter)
            if (RigidBody* b = other.attachedRigidbody()) b->setVelocity({0, 0, 0});
    }
    void onTriggerExit(Collider& other) override { log->push_back(object().name() + ": exit " + other.object().name()); }
    void onContact(const Contact& c) override {
        log->push_back(object().name() + ": contact " + c.otherObject->name());
        // Copied before the other object is destroyed below. The copy holds pointers, so read
        // through them while their objects live.
        contacts.push_back(c);
        if (destroyOnContact) world().destroy(*c.otherObject);
    }
    std::vector<Contact> contacts;
};

// Fixture whose listeners all write to one log, so a test sees the order of events across
// receivers and not just per object. Tests load a scene, attach listeners, run frames and compare
// the whole log, which also catches repeated or extra events.
class PhysicsEvents : public test::TestWorld {
protected:
    std::vector<std::string> log;
    Listener& listen(Object& o) {
        auto& l = o.add<Listener>();
        l.log = &log;
        world().awaken(o);
        return l;
    }
};

TEST_F(PhysicsEvents, TriggerEnterAndExitComeOncePerOverlap) {
    enum class Then { Nothing, Destroy, Deactivate, StopInside };
    struct Case {
        const char* name;
        // The zone reaches from −0.5 to 0.5 and the ball's radius is 0.1, so from −2 at speed 5 it
        // touches at −0.6 after 0.28 s and is clear at 0.6 after 0.52 s. A start of 0 puts it
        // inside from the first step.
        float startX, speed;
        Then then;
        std::vector<std::string> expected;
    } cases[] = {
        {"slide through", -2.0f, 5.0f, Then::Nothing,
         {"zone: enter ball", "ball: enter zone", "zone: exit ball", "ball: exit zone"}},
        {"slide in and stop", -2.0f, 5.0f, Then::StopInside, {"zone: enter ball", "ball: enter zone"}},
        // A collider that goes away has not left the volume: a shredder exit must not take a
        // destroyed piece for one that walked out.
        {"destroyed inside", 0.0f, 0.0f, Then::Destroy, {"zone: enter ball", "ball: enter zone"}},
        {"deactivated inside", 0.0f, 0.0f, Then::Deactivate, {"zone: enter ball", "ball: enter zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto objs = load(R"({"objects": [
            {"name": "zone", "collider": {"shape": "box", "size": [1, 1, 1], "isTrigger": true}},
            {"name": "ball", "collider": {"shape": "sphere", "radius": 0.1},
             "body": {"useGravity": false}}]})");
        Object& zone = *objs[0];
        Object& ball = *objs[1];
        // Handles, not pointers: the ball may be destroyed by the case itself.
        const std::vector<ObjRef> made(objs.begin(), objs.end());
        ball.transform().localPosition.x = c.startX;
        ball.get<RigidBody>()->setVelocity({c.speed, 0, 0});
        // The zone's listener zeroes the ball's velocity from within its enter handler; the ball
        // still has to hear its own enter afterwards.
        listen(zone).stopOnEnter = c.then == Then::StopInside;
        listen(ball);
        frames(60);
        // Removed after 60 frames, when the enters are logged; the 30 frames that follow give a
        // wrong exit time to show up.
        if (c.then == Then::Destroy) world().destroy(ball);
        if (c.then == Then::Deactivate) ball.setActive(false);
        frames(30);
        EXPECT_EQ(log, c.expected);
        if (c.then == Then::Deactivate) {
            // Back on while inside: a new overlap.
            log.clear();
            ball.setActive(true);
            frames(2);
            EXPECT_EQ(log, (std::vector<std::string>{"zone: enter ball", "ball: enter zone"}));
        }
        // The next case loads the same two objects again, so leftovers would add overlaps to its
        // log. A handle to an object already destroyed gives null and is skipped.
        for (const ObjRef& r : made)
            if (Object* o = r.get()) world().destroyImmediately(*o);
    }
}

TEST_F(PhysicsEvents, SceneTeardownTellsNoTriggerExits) {
    auto objs = load(R"({"objects": [
        {"name": "zone", "collider": {"shape": "box", "isTrigger": true}},
        {"name": "ball", "collider": {"shape": "sphere", "radius": 0.1}, "body": {"useGravity": false}}]})");
    listen(*objs[0]);
    frames(2);
    ASSERT_EQ(log, std::vector<std::string>{"zone: enter ball"});
    // Zone and ball go in one call, so whichever is taken first, its removal must not count as
    // leaving. The log is checked right away, with no frame run.
    world().destroyNonPersistent();
    EXPECT_EQ(log, std::vector<std::string>{"zone: enter ball"});
}

TEST_F(PhysicsEvents, ContactBeginReachesBothSidesOnce) {
    auto objs = load(R"({"objects": [
        {"name": "a", "position": [-1, 0, 0], "collider": {"shape": "sphere", "radius": 0.5},
         "body": {"useGravity": false, "velocity": [2, 0, 0]}},
        {"name": "b", "position": [1, 0, 0], "collider": {"shape": "sphere", "radius": 0.5},
         "body": {"useGravity": false, "mass": 2}}]})");
    Listener& la = listen(*objs[0]);
    Listener& lb = listen(*objs[1]);
    // The gap of 1 closes at speed 2 in 0.5 s; the frames after that would reveal a second begin
    // event.
    frames(120);
    EXPECT_EQ(log, (std::vector<std::string>{"a: contact b", "b: contact a"}));
    ASSERT_EQ(la.contacts.size(), 1u);
    ASSERT_EQ(lb.contacts.size(), 1u);
    EXPECT_EQ(la.contacts[0].otherBody, objs[1]->get<RigidBody>());
    // Own velocity minus the other's, taken before the impact changes it: 2 − 0 for a, 0 − 2 for
    // b.
    EXPECT_NEAR(la.contacts[0].relativeVelocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(lb.contacts[0].relativeVelocity.x, -2.0f, 1e-4f);
    ASSERT_FALSE(la.contacts[0].points.empty());
    // They meet where a's front reaches b's back: a at 0, b at 1.
    EXPECT_NEAR(la.contacts[0].points[0].x, 0.5f, 0.05f);
}

TEST_F(PhysicsEvents, RestingOnTheBoardIsOneContactAndHandlersMayDestroy) {
    auto objs = load(R"({"objects": [
        {"name": "board", "collider": {"shape": "box", "size": [10, 0.5, 10]}},
        {"name": "piece", "position": [0, 1, 0], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2},
         "body": {}},
        {"name": "other", "position": [3, 1, 0], "collider": {"shape": "box", "size": [0.5, 0.5, 0.5]}, "body": {}}]})");
    // The board destroys whatever lands on it from inside the contact handler.
    listen(*objs[0]).destroyOnContact = true;
    frames(180);
    // The box stands lower and lands first.
    EXPECT_EQ(log, (std::vector<std::string>{"board: contact other", "board: contact piece"}));
    EXPECT_EQ(world().find("piece"), nullptr);
    EXPECT_EQ(world().find("other"), nullptr);
}

TEST_F(PhysicsEvents, ChildColliderJoinsTheBodyAndReportsItsOwnObject) {
    auto objs = load(R"({"objects": [
        {"name": "zone", "position": [2, 0, 0], "collider": {"shape": "box", "isTrigger": true}},
        {"name": "cart", "collider": {"shape": "sphere", "radius": 0.2}, "body": {"useGravity": false},
         "children": [{"name": "arm", "position": [1.2, 0, 0], "collider": {"shape": "box", "size": [0.2, 0.2, 0.2]}}]}]})");
    listen(*objs[0]);
    Object& arm = *world().find("arm");
    Collider* armCollider = arm.get<Collider>();
    // The arm has no body of its own, so its collider belongs to the one on its parent.
    EXPECT_EQ(armCollider->attachedRigidbody(), objs[1]->get<RigidBody>());
    objs[1]->get<RigidBody>()->setVelocity({1, 0, 0});
    // At speed 1 the arm's front goes from 1.3 to the zone's face at 1.5 in 0.2 s; the cart's own
    // front starts at 0.2 and would need 1.3 s.
    frames(20);
    // The arm reached the zone first; the cart itself is still outside.
    EXPECT_EQ(log, std::vector<std::string>{"zone: enter arm"});
    // The arm moves with the body, as part of it.
    EXPECT_NEAR(arm.transform().position().x, objs[1]->transform().position().x + 1.2f, 1e-5f);
}

}  // namespace
}  // namespace pf
