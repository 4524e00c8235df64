/*
 * Keeps a Bullet world matched to the engine's bodies and colliders and turns its contacts into
 * behaviour events. Components attach to get a slot; later changes mark slots dirty, and sync()
 * moves the dirty ones in or out of the world. physicsFrame() cuts game time into fixed steps.
 * Each step syncs, pushes settings and moved poses into Bullet, simulates, writes poses back,
 * compares the touching pairs with those of the step before and tells the behaviours. Serial
 * numbers identify bodies and colliders in pair keys and fix their order.
 */
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Convert.h"
#include "platform/physics/Shapes.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace pf {

using physics::detail::BodySlot;
using physics::detail::ColliderSlot;
using namespace physics::detail;

namespace {

// Points closer than this count as touching: resting contacts hover around zero distance.
constexpr float kContactSlop = 1e-3f;

// Bullet damps by (1 − k)^dt; the engine's drag divides by (1 + dt·drag) per step.
float dampingFor(float drag) {
    // Zero and negative drag both mean no damping.
    if (drag <= 0.0f) return 0.0f;
    // Solves (1 - k)^dt = 1 / (1 + dt * drag) for k. With drag 1 and dt 0.02, k is 1 - 1.02^-50,
    // about 0.63, and Bullet's 0.37^0.02 is again about 1 / 1.02 per step.
    const double k = 1.0 - std::pow(1.0 + physics::kFixedStep * static_cast<double>(drag), -1.0 / physics::kFixedStep);
    return static_cast<float>(std::clamp(k, 0.0, 1.0));
}

// Bullet multiplies motion by this factor, so 0 freezes an axis and 1 leaves it free:
// FreezePositionY alone gives (1, 0, 1).
btVector3 linearFactor(Constraints c) {
    return {any(c & Constraints::FreezePositionX) ? 0.0f : 1.0f, any(c & Constraints::FreezePositionY) ? 0.0f : 1.0f,
            any(c & Constraints::FreezePositionZ) ? 0.0f : 1.0f};
}
btVector3 angularFactor(Constraints c) {
    return {any(c & Constraints::FreezeRotationX) ? 0.0f : 1.0f, any(c & Constraints::FreezeRotationY) ? 0.0f : 1.0f,
            any(c & Constraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// Climbs from the object itself towards the root. A disabled or inactive body is passed over, so
// an active one further up takes over its colliders.
RigidBody* nearestBody(Object& o) {
    for (Object* p = &o; p; p = p->parent())
        if (auto* b = p->get<RigidBody>(); b && b->isActiveAndEnabled()) return b;
    return nullptr;
}

// Once its destruction is asked for, an object hears no more physics events.
bool leaving(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->destroying()) return true;
    return false;
}

// The behaviours are collected as Refs before the first call, because a handler may add or remove
// components of this very object. Each one is looked up and checked again just before its turn, so
// a behaviour that an earlier handler destroyed or disabled is skipped. A handler that throws is
// logged and the others still run.
template <class Fn>
void tellBehaviours(Object& o, const char* what, Fn&& fn) {
    if (leaving(o)) return;
    std::vector<Ref<Behaviour>> list;
    for (auto& c : o.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
    for (auto& r : list) {
        Behaviour* b = r.get();
        if (!b || !b->isActiveAndEnabled()) continue;
        try {
            fn(*b);
        } catch (const std::exception& ex) {
            log::error(o.path() + " / " + b->typeName() + ": " + what + " failed: " + ex.what());
        } catch (...) {
            log::error(o.path() + " / " + b->typeName() + ": " + what + " failed");
        }
    }
}

bool hasBehaviours(const Object& o) {
    for (auto& c : o.components())
        if (dynamic_cast<const Behaviour*>(c.get())) return true;
    return false;
}

// The object whose behaviours hear about a collider's contacts: its body's, or its own.
Object& sideObject(Collider& c) {
    // A trigger hears for itself even when it rides on a body, as it is never part of that body's
    // shape.
    RigidBody* b = c.attachedRigidbody();
    return (b && !c.isTrigger) ? b->object() : c.object();
}

}  // namespace

// An own object already has the centre offset in its transform. A collider in a body is placed by
// the body's pose times its local offset, so it follows the body without an update of its own. Out
// of the world there is no pose, and the identity is returned.
btTransform ColliderSlot::worldTransform() const {
    if (own) return own->getWorldTransform();
    if (body && body->rb) return body->rb->getWorldTransform() * local;
    return btTransform::getIdentity();
}

PF_SYSTEM(PhysicsSystem, 40);

PhysicsSystem& PhysicsSystem::get() { return pf_system_instance_PhysicsSystem; }

void PhysicsSystem::createWorld() {
    // Bullet's default pools (4096 manifolds and algorithms) are written through at creation, about
    // 4 MiB resident; a level has far fewer contacts, and past the pool Bullet takes the heap.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    // The parts are built in order of need: the dispatcher takes the configuration, and the world
    // keeps raw pointers to all four, so they must outlive it.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    // Each new world starts from this gravity, so a value set during one run does not reach the
    // next.
    world_->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Static objects are moved by us only; we update their boxes when we move them.
    world_->setForceUpdateAllAabbs(false);
}

// Everything is taken out before the world goes, since the Bullet objects belong to the slots and
// not to the world. removeBody() also clears inWorld on its colliders, so the second loop meets
// just those with an object of their own. The world is freed first because it points into the
// other four.
void PhysicsSystem::destroyWorld() {
    for (auto& b : bodies_)
        if (b->inWorld) removeBody(*b);
    for (auto& c : colliders_)
        if (c->inWorld) removeCollider(*c);
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

void PhysicsSystem::init(const EngineConfig&) {
    if (!world_) createWorld();
}

void PhysicsSystem::shutdown() {}

void PhysicsSystem::reset() {
    // A fresh Bullet world: its caches (pairs, warm starting) would make a second run differ.
    destroyWorld();
    // The old pairs hold manifold pointers into the world just destroyed, and a new run has to see
    // its first touches as new.
    triggers_.clear();
    contacts_.clear();
    createWorld();
    // Components that live through a reset keep their slots and serials; marking them dirty makes
    // the next sync() put them into the new world.
    for (auto& b : bodies_) b->dirty = true;
    for (auto& c : colliders_) c->dirty = true;
    dirty_ = !bodies_.empty() || !colliders_.empty();
    queriesHitTriggers = true;
    steps = 0;
    accumulator = 0.0;
}

// ---- component life cycle ----

void PhysicsSystem::attach(RigidBody& b) {
    // Slots live on the heap, so the raw pointers to them, in components and in Bullet's user
    // pointers, stay valid when the vector grows.
    auto s = std::make_unique<BodySlot>();
    s->body = &b;
    // Bodies and colliders draw from the same counter, so a serial names one slot whichever its
    // kind, and endPairs() can match it in both pair lists.
    s->serial = nextSerial_++;
    b.slot_ = s.get();
    bodies_.push_back(std::move(s));
    dirty_ = true;
}

// Pairs are ended while the slot still holds the serial. The body's colliders are left dirty by
// removeBody() and find another owner in the next sync(). Clearing slot_ makes a repeated call
// return at once.
void PhysicsSystem::detach(RigidBody& b) {
    BodySlot* s = b.slot_;
    if (!s) return;
    if (s->inWorld) {
        endPairs(s->serial);
        removeBody(*s);
    }
    b.slot_ = nullptr;
    std::erase_if(bodies_, [s](const auto& p) { return p.get() == s; });
}

void PhysicsSystem::changed(RigidBody& b) {
    BodySlot* s = b.slot_;
    if (!s) return;
    s->dirty = true;
    dirty_ = true;
    // Colliders below may now belong to this body or to another one.
    for (Collider* c : b.object().getAllInChildren<Collider>(true))
        if (c->slot_) c->slot_->dirty = true;
    // A body that is switched off leaves now, not at the next sync(). The pairs must end before
    // removeBody(), which empties the collider list that this loop walks.
    if (!b.isActiveAndEnabled() && s->inWorld) {
        endPairs(s->serial);
        for (ColliderSlot* c : s->colliders) endPairs(c->serial);
        removeBody(*s);
    }
}

void PhysicsSystem::attach(Collider& c) {
    auto s = std::make_unique<ColliderSlot>();
    s->collider = &c;
    s->serial = nextSerial_++;
    c.slot_ = s.get();
    colliders_.push_back(std::move(s));
    dirty_ = true;
}

void PhysicsSystem::detach(Collider& c) {
    ColliderSlot* s = c.slot_;
    if (!s) return;
    if (s->inWorld) {
        endPairs(s->serial);
        removeCollider(*s);
    }
    c.slot_ = nullptr;
    std::erase_if(colliders_, [s](const auto& p) { return p.get() == s; });
}

// A collider that stays active is just marked here and keeps its pairs; one that was switched off
// loses them and leaves the world at once.
void PhysicsSystem::changed(Collider& c) {
    ColliderSlot* s = c.slot_;
    if (!s) return;
    s->dirty = true;
    dirty_ = true;
    if (!c.isActiveAndEnabled() && s->inWorld) {
        endPairs(s->serial);
        removeCollider(*s);
    }
}

// ---- membership ----

void PhysicsSystem::removeBody(BodySlot& s) {
    // The btRigidBody itself is kept, so that buildBody() can carry its velocities over if the
    // body comes back.
    if (s.rb && s.inWorld) world_->removeRigidBody(s.rb.get());
    s.inWorld = false;
    // The colliders lose their place together with the body. Marked dirty, they are added again by
    // the next sync(), to another body above them or as static scenery.
    for (ColliderSlot* c : s.colliders) {
        c->body = nullptr;
        c->inWorld = false;
        c->dirty = true;
    }
    s.colliders.clear();
    s.dirty = true;
    dirty_ = true;
}

// Covers both kinds of membership. An own Bullet object is removed and freed; a collider inside a
// body is struck from the body's list, and the body is marked dirty so that it is rebuilt without
// this shape.
void PhysicsSystem::removeCollider(ColliderSlot& s) {
    if (s.own) {
        if (s.inWorld) world_->removeCollisionObject(s.own.get());
        s.own.reset();
    }
    if (s.body) {
        std::erase(s.body->colliders, &s);
        s.body->dirty = true;
        s.body = nullptr;
    }
    s.inWorld = false;
    s.dirty = true;
    dirty_ = true;
}

void PhysicsSystem::addCollider(ColliderSlot& s) {
    Collider& c = *s.collider;
    if (!s.shape || s.dirty) s.shape = physics::detail::buildShape(c, s.mesh);
    // Triggers never join a body, so they add nothing to its shape or inertia.
    RigidBody* body = c.isTrigger ? nullptr : nearestBody(c.object());
    if (body && body->slot_) {
        BodySlot& b = *body->slot_;
        s.body = &b;
        // Keeps the list in serial order however often single colliders leave and return. With 4
        // and 9 present, a refreshed 6 goes back between them, so the compound's child indices,
        // and the first collider that supplies friction, do not depend on the order of changes.
        b.colliders.insert(std::upper_bound(b.colliders.begin(), b.colliders.end(), &s,
                                            [](const ColliderSlot* x, const ColliderSlot* y) {
                                                return x->serial < y->serial;
                                            }),
                           &s);
        b.dirty = true;
        s.inWorld = true;
        return;
    }
    // Static scenery or a trigger volume: an object of its own that follows its object.
    s.own = std::make_unique<btCollisionObject>();
    s.own->setCollisionShape(s.shape.get());
    s.own->setUserPointer(&s);
    s.own->setUserIndex(kColliderObject);
    s.own->setFriction(c.friction);
    s.own->setRestitution(c.bounciness);
    const Object& o = c.object();
    // The object's pose is remembered without the centre offset, because preStep() compares it
    // with the plain transform.
    s.lastPos = o.transform().position();
    s.lastRot = o.transform().rotation();
    s.own->setWorldTransform(toBt(s.lastPos, s.lastRot) * physics::detail::centerOffset(c));
    // Bullet tests a pair when each side's mask accepts the other's group, so leaving the static
    // group out keeps scenery from being tested against scenery.
    int group = btBroadphaseProxy::StaticFilter;
    int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    if (c.isTrigger) {
        // Without contact response bodies pass through, yet contacts are still reported. Staying
        // active makes Bullet go on testing the pair after the body inside has fallen asleep.
        s.own->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        s.own->setActivationState(DISABLE_DEACTIVATION);
        group = btBroadphaseProxy::SensorTrigger;
        // A trigger that rides on a body also meets static scenery; triggers never meet triggers.
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger;
        if (!c.attachedRigidbody()) mask ^= btBroadphaseProxy::StaticFilter;
    }
    world_->addCollisionObject(s.own.get(), group, mask);
    s.inWorld = true;
}

void PhysicsSystem::buildBody(BodySlot& s) {
    RigidBody& body = *s.body;
    Object& o = body.object();
    // Velocities survive a rebuild: they come from the component the first time and from the old
    // Bullet body after that.
    glm::vec3 v = body.velocity_, w = body.angularVelocity_;
    if (s.rb) {
        // Bullet has to let go of the old body before the new one replaces it below.
        if (s.inWorld) world_->removeRigidBody(s.rb.get());
        v = toGlm(s.rb->getLinearVelocity());
        w = toGlm(s.rb->getAngularVelocity());
    }
    s.lastPos = o.transform().position();
    s.lastRot = o.transform().rotation();
    // Start and end pose are made equal, so interpolation has nothing to blend until the next
    // step.
    s.prevPos = s.lastPos;
    s.prevRot = s.lastRot;
    const btTransform pose = toBt(s.lastPos, s.lastRot);

    // One collider on the body's own object without an offset is used as it is; anything else
    // becomes a compound whose child i is colliders[i].
    btCollisionShape* shape = nullptr;
    s.compound.reset();
    if (s.colliders.size() == 1 && &s.colliders[0]->collider->object() == &o &&
        s.colliders[0]->collider->center == glm::vec3(0.0f)) {
        // worldTransform() multiplies by this, so an offset left from an earlier compound must not
        // remain.
        s.colliders[0]->local.setIdentity();
        shape = s.colliders[0]->shape.get();
    } else if (!s.colliders.empty()) {
        // The first argument leaves out Bullet's bounding tree for the children; the second
        // reserves room for them.
        s.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(s.colliders.size()));
        const btTransform inv = pose.inverse();
        for (ColliderSlot* c : s.colliders) {
            const Object& co = c->collider->object();
            // Expresses the collider in the body's frame: with an unrotated body at x = 10 and the
            // collider's object at x = 12, the offset is x = 2, to which the centre offset is then
            // applied.
            c->local = inv * toBt(co.transform().position(), co.transform().rotation()) *
                       physics::detail::centerOffset(*c->collider);
            s.compound->addChildShape(c->local, c->shape.get());
        }
        shape = s.compound.get();
    } else {
        // A body without colliders can still move, so it gets a shape that touches nothing; once
        // made, it is kept for later rebuilds.
        if (!s.empty) s.empty = std::make_unique<btEmptyShape>();
        shape = s.empty.get();
    }
    // Mass starts at 0 and is set by applySettings(), which needs the shape in place to work out
    // the inertia. There is no motion state, as preStep() and postStep() exchange poses directly.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    info.m_startWorldTransform = pose;
    if (!s.colliders.empty()) {
        info.m_friction = s.colliders[0]->collider->friction;
        info.m_restitution = s.colliders[0]->collider->bounciness;
    }
    s.rb = std::make_unique<btRigidBody>(info);
    s.rb->setUserPointer(&s);
    s.rb->setUserIndex(kBodyObject);
    applySettings(s, true);
    // The factors clear frozen axes: (3, 2, 0) with FreezePositionY starts as (3, 0, 0).
    s.rb->setLinearVelocity(toBt(v) * s.rb->getLinearFactor());
    s.rb->setAngularVelocity(toBt(w) * s.rb->getAngularFactor());
    // Scenery cannot push a kinematic or massless body, so their masks leave the static group out.
    // A dynamic body takes Bullet's default filter, which includes it.
    if (s.isKinematic) {
        world_->addRigidBody(s.rb.get(), btBroadphaseProxy::KinematicFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else if (s.mass <= 0.0f) {
        world_->addRigidBody(s.rb.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else {
        world_->addRigidBody(s.rb.get());
    }
    s.inWorld = true;
    s.dirty = false;
}

// The slot remembers the settings last given to Bullet. preStep() calls this for the bodies in the
// world before each step, so plain field writes on the component are noticed without a setter.
// With force the comparisons are skipped and everything is written, as a new btRigidBody knows
// none of it.
void PhysicsSystem::applySettings(BodySlot& s, bool force) {
    RigidBody& b = *s.body;
    if (!force && (b.mass != s.mass || b.isKinematic != s.isKinematic)) {
        buildBody(s);  // mass and kinematic change the body's kind: add it anew
        return;
    }
    btRigidBody& rb = *s.rb;
    if (force) {
        s.mass = b.mass;
        s.isKinematic = b.isKinematic;
        // Bullet takes mass 0 as immovable. A kinematic body is also kept awake, because Bullet
        // does not work out a velocity for a sleeping one.
        if (s.isKinematic || s.mass <= 0.0f) {
            rb.setMassProps(0.0f, btVector3(0, 0, 0));
            if (s.isKinematic) {
                rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                rb.setActivationState(DISABLE_DEACTIVATION);
            }
        } else {
            btVector3 inertia(0, 0, 0);
            // An empty shape has no extent to derive inertia from, so the mass stands in on each
            // axis: mass 2 gives (2, 2, 2).
            if (rb.getCollisionShape()->getShapeType() != EMPTY_SHAPE_PROXYTYPE)
                rb.getCollisionShape()->calculateLocalInertia(s.mass, inertia);
            else
                inertia.setValue(s.mass, s.mass, s.mass);
            rb.setMassProps(s.mass, inertia);
            // setMassProps() sets the local inertia; the world-space tensor has to be derived from
            // it.
            rb.updateInertiaTensor();
        }
    }
    if (force || b.drag != s.drag || b.angularDrag != s.angularDrag) {
        s.drag = b.drag;
        s.angularDrag = b.angularDrag;
        rb.setDamping(dampingFor(s.drag), dampingFor(s.angularDrag));
    }
    if (force || b.useGravity != s.useGravity) {
        s.useGravity = b.useGravity;
        if (s.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world_->getGravity());
        } else {
            // The flag is needed besides the zero, or Bullet would hand the world's gravity back
            // when the body is added to the world.
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
        // A sleeping body would not react to gravity being switched on or off.
        rb.activate(true);
    }
    if (force || b.constraints_ != s.constraints) {
        s.constraints = b.constraints_;
        rb.setLinearFactor(linearFactor(s.constraints));
        rb.setAngularFactor(angularFactor(s.constraints));
        // A frozen axis also loses the speed it had along it.
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
        rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
        // A sleeping body has to wake to use an axis that was just released; with force it was
        // already woken above.
        if (!force) rb.activate(true);
    }
}

// The order matters. Inactive bodies go first, colliders then choose among the bodies that remain,
// and bodies are built last, when their shapes and collider lists are final. removeCollider() and
// addCollider() mark the body dirty, so one changed collider rebuilds its body within the same
// call.
void PhysicsSystem::sync() {
    if (!dirty_ || !world_) return;
    dirty_ = false;
    // Bodies leave first, so that their colliders find their new owners below.
    for (auto& up : bodies_) {
        BodySlot& s = *up;
        if (s.dirty && s.inWorld && !s.body->isActiveAndEnabled()) removeBody(s);
    }
    for (auto& up : colliders_) {
        ColliderSlot& s = *up;
        if (!s.dirty) continue;
        // Even a collider that merely changed is taken out and added anew, because its owner may
        // be a different one now.
        if (s.inWorld) removeCollider(s);
        if (s.collider->isActiveAndEnabled()) addCollider(s);
        // Cleared last, since removeCollider() sets it again.
        s.dirty = false;
    }
    for (auto& up : bodies_) {
        BodySlot& s = *up;
        if (s.dirty && s.body->isActiveAndEnabled()) buildBody(s);
        s.dirty = false;
    }
    // Shape changes above may have asked for more.
    dirty_ = false;
}

// ---- stepping ----

void PhysicsSystem::physicsFrame(float gameDelta) {
    sync();
    // Time short of a step is carried over: a first frame of 0.05 s runs two steps and keeps 0.01,
    // and a second one reaches 0.06 and runs three.
    accumulator += gameDelta;
    // A little slack so that frames of exactly k steps do not lose one to rounding.
    while (accumulator >= physics::kFixedStep - 1e-6) {
        accumulator -= physics::kFixedStep;
        step();
    }
    // The slack can take slightly more time than there was, so a tiny negative rest is dropped.
    if (accumulator < 0.0) accumulator = 0.0;
}

// Carries what code changed since the last step into Bullet. A pose counts as moved when it
// differs at all from lastPos and lastRot, which hold what physics itself last read or wrote.
void PhysicsSystem::preStep() {
    for (auto& up : bodies_) {
        BodySlot& s = *up;
        if (!s.inWorld) continue;
        // May rebuild the body and replace s.rb and the remembered pose, so it comes before their
        // use below.
        applySettings(s, false);
        const Transform& t = s.body->object().transform();
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        if (p != s.lastPos || q != s.lastRot) {
            // Code moved the object: the body jumps there.
            const btTransform pose = toBt(p, q);
            s.rb->setWorldTransform(pose);
            // Bullet gets a kinematic body's velocity from the difference between its
            // interpolation pose and its new pose. Setting both would make the difference zero,
            // and the body would push others as if it stood still.
            if (!s.isKinematic) s.rb->setInterpolationWorldTransform(pose);
            if (s.moving()) s.rb->activate(true);
            // Bullet refreshes the boxes of active objects alone, so for a body it does not move
            // the box is updated here.
            if (!s.moving()) world_->updateSingleAabb(s.rb.get());
            s.lastPos = p;
            s.lastRot = q;
        }
        // Taken after the jump, so a body put from x = 0 to x = 50 is drawn at 50 at once and does
        // not slide there.
        s.prevPos = s.lastPos;
        s.prevRot = s.lastRot;
        // Kept for Contact::relativeVelocity, because the solver changes the velocity during the
        // step.
        s.preStepVelocity = toGlm(s.rb->getLinearVelocity());
    }
    for (auto& up : colliders_) {
        ColliderSlot& s = *up;
        // Colliders inside a body move with it; those with an object of their own follow their
        // transform here.
        if (!s.own) continue;
        const Transform& t = s.collider->object().transform();
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        if (p != s.lastPos || q != s.lastRot) {
            s.own->setWorldTransform(toBt(p, q) * physics::detail::centerOffset(*s.collider));
            world_->updateSingleAabb(s.own.get());
            s.lastPos = p;
            s.lastRot = q;
        }
    }
}

void PhysicsSystem::postStep() {
    for (auto& up : bodies_) {
        BodySlot& s = *up;
        // Bodies for which moving() is false are led by their transforms through preStep(), so
        // nothing is written back.
        if (!s.inWorld || !s.moving()) continue;
        RigidBody& b = *s.body;
        if (!s.rb->isActive()) {
            // Asleep: it did not move; Bullet zeroed its velocities when it fell asleep.
            if (b.velocity_ != glm::vec3(0.0f) || b.angularVelocity_ != glm::vec3(0.0f)) {
                b.velocity_ = toGlm(s.rb->getLinearVelocity());
                b.angularVelocity_ = toGlm(s.rb->getAngularVelocity());
            }
            continue;
        }
        b.velocity_ = toGlm(s.rb->getLinearVelocity());
        b.angularVelocity_ = toGlm(s.rb->getAngularVelocity());
        const btTransform& pose = s.rb->getWorldTransform();
        const glm::vec3 p = toGlm(pose.getOrigin());
        const glm::quat q = toGlm(pose.getRotation());
        if (p == s.lastPos && q == s.lastRot) continue;
        Transform& t = b.object().transform();
        t.setPosition(p);
        t.setRotation(q);
        // Read back instead of copied from p and q: under a parent the value may be rounded on its
        // way through local space, and preStep() would take that difference for a move made by
        // code.
        s.lastPos = t.position();
        s.lastRot = t.rotation();
    }
}

// sync() runs for each step because handlers and routines of the step before may have changed the
// world. Events follow postStep(), so handlers find the new poses and velocities in place.
void PhysicsSystem::step() {
    sync();
    preStep();
    stepping_ = true;
    // With 0 substeps Bullet advances once by exactly the given time and keeps no clock of its
    // own, so the accumulator alone decides how many steps run.
    world_->stepSimulation(physics::kFixedStep, 0, physics::kFixedStep);
    stepping_ = false;
    ++steps;
    // Counted before the events, so a routine started by a handler waits for the next step.
    ++time().fixedSteps;
    time().fixedTime += physics::kFixedStep;
    postStep();
    collectEvents();
    dispatchEvents();
    Scheduler::get().runAfterStep();
}

// ---- events ----

ColliderSlot* PhysicsSystem::slotOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    // The user index tells which slot type the user pointer refers to, so it has to be checked
    // before the cast.
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderSlot*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodySlot*>(o->getUserPointer());
    if (b->colliders.empty()) return nullptr;
    // Without a compound the single shape was used directly, and the index, which may be -1 or a
    // triangle number, says nothing about colliders.
    if (b->compound && childIndex >= 0 && childIndex < static_cast<int>(b->colliders.size()))
        return b->colliders[static_cast<std::size_t>(childIndex)];
    return b->colliders[0];
}

Collider* PhysicsSystem::colliderOf(const btCollisionObject* o, int childIndex) const {
    ColliderSlot* s = slotOf(o, childIndex);
    return s ? s->collider : nullptr;
}

namespace {
// A body stands for all its colliders here, so one that touches the floor with three of them still
// makes a single contact pair.
std::uint32_t sideSerial(const btCollisionObject* o) {
    if (o->getUserIndex() == kColliderObject) return static_cast<const ColliderSlot*>(o->getUserPointer())->serial;
    return static_cast<const BodySlot*>(o->getUserPointer())->serial;
}
glm::vec3 sideVelocity(const btCollisionObject* o) {
    // Anything that is not a body, such as static scenery, counts as standing still.
    if (o->getUserIndex() != kBodyObject) return glm::vec3(0.0f);
    return static_cast<const BodySlot*>(o->getUserPointer())->preStepVelocity;
}
bool isTriggerObject(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}
// Packs two serials into one sortable number: 3 and 7 give 3 * 2^32 + 7 = 12884901895.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }
}  // namespace

// Gathers the touching pairs from Bullet's manifolds, sorts them by key and walks them beside the
// sorted pairs of the previous step. Keys found just in the old trigger list are exits; keys found
// just in a new list are enters or fresh contacts. Sorting by serial also keeps the order of
// events apart from Bullet's manifold order.
void PhysicsSystem::collectEvents() {
    triggersNow_.clear();
    contactsNow_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a->getUserIndex() == 0 || b->getUserIndex() == 0) continue;
        const bool trigA = isTriggerObject(a), trigB = isTriggerObject(b);
        if (trigA || trigB) {
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                // A trigger needs touching or overlapping surfaces; the slop applies to solid
                // contacts.
                if (pt.getDistance() > 0.0f) continue;
                // The trigger's serial comes first in the key, as the two sides have different
                // roles. The point's child index finds the collider of a compound that went in, so
                // each collider enters on its own.
                if (trigA)
                    if (ColliderSlot* t = slotOf(a, -1); ColliderSlot* o = slotOf(b, pt.m_index1))
                        triggersNow_.push_back({pairKey(t->serial, o->serial), t->collider, o->collider});
                if (trigB)
                    if (ColliderSlot* t = slotOf(b, -1); ColliderSlot* o = slotOf(a, pt.m_index0))
                        triggersNow_.push_back({pairKey(t->serial, o->serial), t->collider, o->collider});
            }
            continue;
        }
        // Bullet can keep a manifold while the shapes are merely near each other, so its existence
        // does not prove a touch.
        bool touching = false;
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= kContactSlop;
        if (!touching) continue;
        const std::uint32_t sa = sideSerial(a), sb = sideSerial(b);
        // Bullet may name the two sides in either order; putting the smaller serial first gives
        // the same key both ways.
        contactsNow_.push_back({sa < sb ? pairKey(sa, sb) : pairKey(sb, sa), m, i});
    }
    auto byKey = [](const auto& x, const auto& y) { return x.key < y.key; };
    auto sameKey = [](const auto& x, const auto& y) { return x.key == y.key; };
    std::sort(triggersNow_.begin(), triggersNow_.end(), byKey);
    // Several points between the same two colliders collapse into one pair.
    triggersNow_.erase(std::unique(triggersNow_.begin(), triggersNow_.end(), sameKey), triggersNow_.end());
    // Compound pairs may have several manifolds: the first one in Bullet's order speaks for them.
    // (std::stable_sort would allocate a buffer every step.)
    std::sort(contactsNow_.begin(), contactsNow_.end(), [](const ContactPair& x, const ContactPair& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    contactsNow_.erase(std::unique(contactsNow_.begin(), contactsNow_.end(), sameKey), contactsNow_.end());

    // Exits first, then enters, each in key order.
    triggerEvents_.clear();
    {
        // Both lists are sorted, so one walk per kind of event is enough. With old keys 5 and 8
        // and new keys 8 and 9, the first walk reports an exit for 5 and the second an enter for
        // 9; 8 is in both and reports nothing.
        std::size_t i = 0, j = 0;
        while (i < triggers_.size() || j < triggersNow_.size()) {
            if (j == triggersNow_.size() || (i < triggers_.size() && triggers_[i].key < triggersNow_[j].key)) {
                triggerEvents_.push_back({false, triggers_[i].trigger, triggers_[i].other});
                ++i;
            } else if (i == triggers_.size() || triggersNow_[j].key < triggers_[i].key) {
                ++j;
            } else {
                ++i;
                ++j;
            }
        }
        i = 0;
        j = 0;
        while (j < triggersNow_.size()) {
            if (i < triggers_.size() && triggers_[i].key < triggersNow_[j].key) {
                ++i;
            } else if (i < triggers_.size() && triggers_[i].key == triggersNow_[j].key) {
                ++i;
                ++j;
            } else {
                triggerEvents_.push_back({true, triggersNow_[j].trigger, triggersNow_[j].other});
                ++j;
            }
        }
    }
    contactEvents_.clear();
    {
        // A key that is already in the old list is a continuing contact and is passed over; the
        // end of a contact is not reported. Old entries are compared by key alone, since their
        // manifolds may be gone by now.
        std::size_t i = 0;
        for (const ContactPair& now : contactsNow_) {
            while (i < contacts_.size() && contacts_[i].key < now.key) ++i;
            if (i < contacts_.size() && contacts_[i].key == now.key) continue;
            const btPersistentManifold* m = now.manifold;
            // Nobody listening on either side: nothing to build (keeps busy steps allocation-free).
            auto listened = [](const btCollisionObject* o) {
                if (o->getUserIndex() == kColliderObject)
                    return hasBehaviours(static_cast<const ColliderSlot*>(o->getUserPointer())->collider->object());
                return hasBehaviours(static_cast<const BodySlot*>(o->getUserPointer())->body->object());
            };
            // The pair stays in the list all the same, so a behaviour added during the touch gets
            // no late onContact.
            if (!listened(m->getBody0()) && !listened(m->getBody1())) continue;
            ContactEvent e;
            int firstPoint = -1;
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > kContactSlop) continue;
                if (firstPoint < 0) firstPoint = k;
                // Takes the middle between the two surfaces: 0.98 and 1.00 along an axis give
                // 0.99.
                e.points.push_back(toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f));
            }
            // firstPoint is set by now, because a manifold is listed only when one of its points
            // lies within the slop. This point also decides which colliders of a compound are
            // reported.
            const btManifoldPoint& pt = m->getContactPoint(firstPoint);
            ColliderSlot* ca = slotOf(m->getBody0(), pt.m_index0);
            ColliderSlot* cb = slotOf(m->getBody1(), pt.m_index1);
            if (!ca || !cb) continue;
            e.a = ca->collider;
            e.b = cb->collider;
            e.velocityA = sideVelocity(m->getBody0());
            e.velocityB = sideVelocity(m->getBody1());
            contactEvents_.push_back(std::move(e));
        }
    }
    // The new pairs become the old ones for the next step, and the swapped buffers are reused.
    std::swap(triggers_, triggersNow_);
    std::swap(contacts_, contactsNow_);
}

void PhysicsSystem::dispatchEvents() {
    // Handlers may start more steps' worth of changes (destroy, deactivate, move): each event
    // re-checks that both colliders are still in the world.
    auto live = [](const Ref<Collider>& r) {
        Collider* c = r.get();
        return c && c->inWorld() ? c : nullptr;
    };
    if (!triggerEvents_.empty()) {
        // Walked from a local list, so nothing a handler sets off can change it midway.
        auto events = std::move(triggerEvents_);
        triggerEvents_.clear();
        for (auto& e : events) {
            // An enter needs both colliders in the world. For an exit it is enough that both still
            // exist.
            Collider* t = e.enter ? live(e.trigger) : e.trigger.get();
            Collider* o = e.enter ? live(e.other) : e.other.get();
            if (!t || !o) continue;
            const char* what = e.enter ? "onTriggerEnter" : "onTriggerExit";
            auto call = [&](Object& target, Collider& arg) {
                tellBehaviours(target, what, [&](Behaviour& b) {
                    if (e.enter) {
                        b.onTriggerEnter(arg);
                    } else {
                        b.onTriggerExit(arg);
                    }
                });
            };
            // The event goes to the trigger's object, then to the other collider's own object,
            // then to its body's object if that is a different one. The last two are held as
            // ObjRefs because an earlier handler may destroy them.
            ObjRef other(&sideObject(*o)), otherOwn(&o->object());
            call(t->object(), *o);
            Ref<Collider> tr(t);
            if (Object* x = otherOwn.get(); x && tr.get()) call(*x, *t);
            if (Object* x = other.get(); x && x != otherOwn.get() && tr.get()) call(*x, *t);
        }
        if (triggerEvents_.capacity() < events.capacity()) triggerEvents_ = std::move(events);
    }
    if (!contactEvents_.empty()) {
        auto events = std::move(contactEvents_);
        contactEvents_.clear();
        for (auto& e : events) {
            // Each side gets a Contact seen from its own position. The colliders are looked up
            // again for the second side, and if either left during the first call, the second side
            // hears nothing.
            for (int side = 0; side < 2; ++side) {
                Collider* self = live(side == 0 ? e.a : e.b);
                Collider* other = live(side == 0 ? e.b : e.a);
                if (!self || !other) break;
                Contact c;
                c.collider = other;
                c.otherBody = other->attachedRigidbody();
                c.otherObject = &other->object();
                c.points = e.points;
                // With A falling at (0, -5, 0) onto resting B, A's side gets (0, -5, 0) and B's
                // side (0, 5, 0).
                c.relativeVelocity = side == 0 ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
                tellBehaviours(sideObject(*self), "onContact", [&](Behaviour& b) { b.onContact(c); });
            }
        }
        events.clear();
        // Hands the emptied buffer back, so that the next step need not allocate.
        if (contactEvents_.capacity() < events.capacity()) contactEvents_ = std::move(events);
    }
}

void PhysicsSystem::endPairs(std::uint32_t serial) {
    // No exits are told: a collider destroyed or switched off inside a volume has not left it.
    auto involves = [serial](std::uint64_t key) {
        // A serial can sit in either half of a key, so both halves are compared.
        return static_cast<std::uint32_t>(key >> 32) == serial || static_cast<std::uint32_t>(key) == serial;
    };
    std::erase_if(contacts_, [&](const ContactPair& p) { return involves(p.key); });
    std::erase_if(triggers_, [&](const TriggerPair& p) { return involves(p.key); });
}

const BodySlot* PhysicsSystem::slotFor(const Object& obj) const {
    const RigidBody* b = obj.get<RigidBody>();
    return b && b->inWorld() ? b->slot_ : nullptr;
}

// ---- dumps ----

void PhysicsSystem::dumpObject(const Object& obj, nlohmann::json& out) {
    const RigidBody* b = obj.get<RigidBody>();
    if (!b) return;
    auto vec = [](const glm::vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); };
    out["body"] = {{"velocity", vec(b->velocity())},
                   {"angularVelocity", vec(b->angularVelocity())},
                   {"mass", b->mass},
                   {"sleeping", b->isSleeping()},
                   {"constraints", Codec<Constraints>::write(b->constraints())}};
}

// Folds the poses and velocities of all bodies into one number, so two runs can be compared by a
// single string. Raw bytes are hashed, so 0.0 and -0.0 count as different, and the order of
// allObjects() is part of the result.
void PhysicsSystem::dump(nlohmann::json& out) {
    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    auto mix = [&hash](const void* p, std::size_t n) {
        auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ULL;
        }
    };
    for (Object* o : pf::world().allObjects()) {
        const RigidBody* b = o->get<RigidBody>();
        if (!b) continue;
        const glm::vec3 p = o->transform().position();
        const glm::quat q = o->transform().rotation();
        const glm::vec3 v = b->velocity(), w = b->angularVelocity();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(&v, sizeof v);
        mix(&w, sizeof w);
    }
    char buf[32];
    // Leading zeros are kept, so the text is sixteen digits long for any hash.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    out["stateHash"] = buf;
}

}  // namespace pf
