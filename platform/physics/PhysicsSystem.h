// The physics system on Bullet: slots that tie components to Bullet objects, the fixed-step
// clock, transform sync, event collection and dispatch. Internal to platform/physics: game code
// uses Physics.h, RigidBody.h and Collider.h.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/physics/Physics.h"

namespace pf {

namespace physics::detail {

struct BodySlot;

// Which kind of slot a Bullet collision object's user pointer refers to.
enum SlotKind : int { kBodyObject = 1, kColliderObject = 2 };

struct ColliderSlot {
    Collider* collider = nullptr;
    std::uint32_t serial = 0;  // join order: stable query and event order
    bool dirty = true;
    bool inWorld = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;   // storage of a triangle mesh shape
    BodySlot* body = nullptr;               // set while part of a body's shape
    btTransform local = btTransform::getIdentity();  // collider frame in the body frame
    std::unique_ptr<btCollisionObject> own;  // static scenery and triggers
    glm::vec3 lastPos{0.0f};                 // pose last synced with the object (own objects)
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    bool trigger() const { return own && (own->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE); }
    btTransform worldTransform() const;
};

struct BodySlot {
    RigidBody* body = nullptr;
    std::uint32_t serial = 0;
    bool dirty = true;
    bool inWorld = false;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderSlot*> colliders;  // shape order: compound child i is colliders[i]
    // Settings as last given to Bullet; compared every step so plain field writes take effect.
    float mass = -1.0f, drag = -1.0f, angularDrag = -1.0f;
    bool useGravity = true, isKinematic = false;
    Constraints constraints = Constraints::None;
    glm::vec3 lastPos{0.0f};  // pose last written to or read from the object
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 prevPos{0.0f};  // pose before the last step, for render interpolation
    glm::quat prevRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 preStepVelocity{0.0f};
    bool moving() const { return rb && !isKinematic && mass > 0.0f; }
};

}  // namespace physics::detail

class PhysicsSystem : public System {
public:
    static PhysicsSystem& get();

    const char* name() const override { return "physics"; }
    void init(const EngineConfig&) override;
    void shutdown() override;
    void reset() override;
    void physicsFrame(float gameDelta) override;
    void dump(nlohmann::json& out) override;
    void dumpObject(const Object& obj, nlohmann::json& out) override;

    // Component life cycle.
    void attach(RigidBody& b);
    void detach(RigidBody& b);
    void changed(RigidBody& b);
    void attach(Collider& c);
    void detach(Collider& c);
    void changed(Collider& c);

    void sync();
    void step();
    btDiscreteDynamicsWorld& world() { return *world_; }
    bool queriesHitTriggers = true;
    long long steps = 0;
    double accumulator = 0.0;
    // The collider a Bullet object stands for, given a compound child index (-1 for none).
    Collider* colliderOf(const btCollisionObject* o, int childIndex) const;
    physics::detail::ColliderSlot* slotOf(const btCollisionObject* o, int childIndex) const;
    const std::vector<std::unique_ptr<physics::detail::ColliderSlot>>& colliders() const { return colliders_; }
    // The slot of the body on obj, if it has one in the world.
    const physics::detail::BodySlot* slotFor(const Object& obj) const;

    // Removes every pair that involves a collider or body leaving the world.
    void endPairs(std::uint32_t serial);

private:
    void createWorld();
    void destroyWorld();
    void addCollider(physics::detail::ColliderSlot& s);
    void removeCollider(physics::detail::ColliderSlot& s);
    void buildBody(physics::detail::BodySlot& s);
    void removeBody(physics::detail::BodySlot& s);
    void applySettings(physics::detail::BodySlot& s, bool force);
    void preStep();
    void postStep();
    void collectEvents();
    void dispatchEvents();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<std::unique_ptr<physics::detail::BodySlot>> bodies_;       // join order
    std::vector<std::unique_ptr<physics::detail::ColliderSlot>> colliders_;  // join order
    std::uint32_t nextSerial_ = 1;
    bool dirty_ = false;
    bool stepping_ = false;

    // Pairs overlapping after the last step, sorted by key; events are found by diffing.
    struct TriggerPair {
        std::uint64_t key;  // trigger serial << 32 | other serial
        Ref<Collider> trigger, other;
    };
    struct ContactPair {
        std::uint64_t key;  // lower side serial << 32 | higher
        const btPersistentManifold* manifold;
        int order;  // Bullet's manifold order, which breaks ties
    };
    std::vector<TriggerPair> triggers_, triggersNow_;
    std::vector<ContactPair> contacts_, contactsNow_;
    struct TriggerEvent {
        bool enter;
        Ref<Collider> trigger, other;
    };
    struct ContactEvent {
        Ref<Collider> a, b;
        glm::vec3 velocityA{0.0f}, velocityB{0.0f};  // before the step
        std::vector<glm::vec3> points;
    };
    std::vector<TriggerEvent> triggerEvents_;
    std::vector<ContactEvent> contactEvents_;
};

}  // namespace pf
