/*
 * Turns axis constraints into text and back, and carries velocities, constraints and forces
 * between the component and its Bullet body. Setters store the value in the component first; if
 * the body is live they also hand it to Bullet and read back what Bullet kept, so the stored copy
 * matches the simulation. Calls that change a live body reach it through live(), which carries out
 * pending additions first, while pose and sleep queries only ask inWorld(). Forces and torques are
 * dropped unless the body is in the world and moving() holds.
 */
#include "platform/physics/RigidBody.h"

#include <array>
#include <limits>

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/physics/Convert.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Shapes.h"

namespace pf {

using physics::detail::toBt;
using physics::detail::toGlm;

namespace {

// One table serves both directions: reading looks a name up, writing walks the rows in order.
// Moving the combined rows down would make freezeAll come out as six single names.
struct FlagName {
    const char* name;
    Constraints value;
};
// Combined names first: writing prefers them.
constexpr std::array<FlagName, 9> kFlagNames{{
    {"freezeAll", Constraints::FreezeAll},
    {"freezePosition", Constraints::FreezePosition},
    {"freezeRotation", Constraints::FreezeRotation},
    {"freezePositionX", Constraints::FreezePositionX},
    {"freezePositionY", Constraints::FreezePositionY},
    {"freezePositionZ", Constraints::FreezePositionZ},
    {"freezeRotationX", Constraints::FreezeRotationX},
    {"freezeRotationY", Constraints::FreezeRotationY},
    {"freezeRotationZ", Constraints::FreezeRotationZ},
}};

const char* kConstraintsExpected =
    "expected \"none\", a flag name (\"freezePositionX\", \"freezePositionY\", \"freezePositionZ\", "
    "\"freezeRotationX\", \"freezeRotationY\", \"freezeRotationZ\", \"freezePosition\", \"freezeRotation\", "
    "\"freezeAll\") or an array of them";

// Matching is exact, including case. "none" is handled apart because it has no row in the table.
// On failure out is left untouched, which read() relies on.
bool flagByName(const std::string& s, Constraints& out) {
    if (s == "none") {
        out = Constraints::None;
        return true;
    }
    for (auto& f : kFlagNames)
        if (s == f.name) {
            out = f.value;
            return true;
        }
    return false;
}

// The body is in the world once pending additions are carried out.
physics::detail::BodySlot* live(const RigidBody& b, physics::detail::BodySlot* slot) {
    // The sync must come before inWorld() is asked. In the other order a force given right after
    // the body was created would find no body and be lost.
    if (slot && slot->dirty) PhysicsSystem::get().sync();
    return b.inWorld() ? slot : nullptr;
}

}  // namespace

Status Codec<Constraints>::read(const json& j, Constraints& v, LoadContext&) {
    if (j.is_string()) {
        if (!flagByName(j.get<std::string>(), v)) return Error{kConstraintsExpected};
        return {};
    }
    if (!j.is_array()) return Error{kConstraintsExpected};
    // Flags gather in a local, so a bad element late in the array leaves v as it was.
    // ["freezePositionX", "freezePositionY"] gives 2 | 4 = 6. An empty array gives None, and
    // "none" inside an array adds nothing.
    Constraints all = Constraints::None;
    for (auto& e : j) {
        Constraints one;
        if (!e.is_string() || !flagByName(e.get<std::string>(), one)) return Error{kConstraintsExpected};
        all = all | one;
    }
    v = all;
    return {};
}

json Codec<Constraints>::write(Constraints v) {
    json names = json::array();
    // left holds the bits not yet named; taking them out stops a combined name from being followed
    // by its parts. Position plus rotation Y is 14 + 32 = 46: freezeAll does not fit,
    // freezePosition takes 14, freezeRotationY takes the remaining 32.
    Constraints left = v;
    for (auto& f : kFlagNames)
        if ((left & f.value) == f.value && any(f.value)) {
            names.push_back(f.name);
            left = left & ~f.value;
        }
    if (names.empty()) return "none";
    // A single flag is written as a plain string and not as an array of one; read() accepts both.
    if (names.size() == 1) return names[0];
    return names;
}

void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass);
    t.field("drag", &RigidBody::drag);
    t.field("angularDrag", &RigidBody::angularDrag);
    t.field("useGravity", &RigidBody::useGravity);
    t.field("isKinematic", &RigidBody::isKinematic);
    // Bound to the stored member, so loading fills it without running setConstraints() and its
    // push to Bullet. The two velocities below work the same way.
    t.field("constraints", &RigidBody::constraints_);
    t.field("velocity", &RigidBody::velocity_);
    t.field("angularVelocity", &RigidBody::angularVelocity_);
}

PF_REGISTER(RigidBody);

namespace {
// The constant exists only so that the key is registered during static initialisation, before any
// scene is read.
const bool kBodyKey = [] {
    Registry::get().addObjectKey("body", "RigidBody");
    return true;
}();
}  // namespace

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

void RigidBody::onAttach() { PhysicsSystem::get().attach(*this); }
void RigidBody::onDetach() { PhysicsSystem::get().detach(*this); }
// The new state is not passed on; the physics system is only told that this body changed.
void RigidBody::onActivation(bool) { PhysicsSystem::get().changed(*this); }

// All three conditions must hold before slot_->rb may be used. The other methods rely on this test
// and do not check the pointer again.
bool RigidBody::inWorld() const { return slot_ && slot_->inWorld && slot_->rb; }

// The value is kept even when the body is not in the world; the rest runs only for a live body.
void RigidBody::setConstraints(Constraints c) {
    constraints_ = c;
    if (auto* s = live(*this, slot_)) {
        // Applied now, so that a frozen axis holds from this moment.
        s->rb->activate(true);
        // Bullet multiplies velocity changes by these factors per world axis: 0 blocks the axis, 1
        // leaves it free. FreezePositionY gives (1, 0, 1).
        s->rb->setLinearFactor(btVector3(any(c & Constraints::FreezePositionX) ? 0.0f : 1.0f,
                                         any(c & Constraints::FreezePositionY) ? 0.0f : 1.0f,
                                         any(c & Constraints::FreezePositionZ) ? 0.0f : 1.0f));
        s->rb->setAngularFactor(btVector3(any(c & Constraints::FreezeRotationX) ? 0.0f : 1.0f,
                                          any(c & Constraints::FreezeRotationY) ? 0.0f : 1.0f,
                                          any(c & Constraints::FreezeRotationZ) ? 0.0f : 1.0f));
        // The factors act on later changes only, so speed the body already has along a frozen axis
        // must be removed by hand. With Y frozen, (3, 2, 0) becomes (3, 0, 0).
        s->rb->setLinearVelocity(s->rb->getLinearVelocity() * s->rb->getLinearFactor());
        s->rb->setAngularVelocity(s->rb->getAngularVelocity() * s->rb->getAngularFactor());
        // Keeps the slot's record equal to what Bullet has just been given.
        s->constraints = c;
        velocity_ = toGlm(s->rb->getLinearVelocity());
        angularVelocity_ = toGlm(s->rb->getAngularVelocity());
    }
}

glm::vec3 RigidBody::velocity() const { return velocity_; }
glm::vec3 RigidBody::angularVelocity() const { return angularVelocity_; }

// Components along frozen axes are dropped for a live body, and the result is read back: (1, 5, 0)
// with Y frozen is stored as (1, 0, 0). A body not in the world keeps the value as given.
void RigidBody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    if (auto* s = live(*this, slot_)) {
        s->rb->setLinearVelocity(toBt(v) * s->rb->getLinearFactor());
        s->rb->activate(true);
        velocity_ = toGlm(s->rb->getLinearVelocity());
    }
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    if (auto* s = live(*this, slot_)) {
        s->rb->setAngularVelocity(toBt(w) * s->rb->getAngularFactor());
        s->rb->activate(true);
        angularVelocity_ = toGlm(s->rb->getAngularVelocity());
    }
}

// Does not go through live(), so asking for a pose never triggers a sync. A body still waiting to
// be added reports its object's transform.
glm::vec3 RigidBody::position() const {
    if (inWorld()) return toGlm(slot_->rb->getWorldTransform().getOrigin());
    return object().transform().position();
}

glm::quat RigidBody::rotation() const {
    if (inWorld()) return toGlm(slot_->rb->getWorldTransform().getRotation());
    return object().transform().rotation();
}

void RigidBody::setPosition(const glm::vec3& p) {
    // The next step sees the object moved and carries the body along.
    object().transform().setPosition(p);
}

bool RigidBody::isSleeping() const {
    return inWorld() && slot_->moving() && slot_->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wakeUp() {
    if (auto* s = live(*this, slot_)) s->rb->activate(true);
}

// Both velocities are cleared before the state is set, or the body would carry on with its old
// motion when woken. The stored copies are cleared too, so velocity() agrees at once.
void RigidBody::sleep() {
    if (auto* s = live(*this, slot_); s && s->moving()) {
        s->rb->setLinearVelocity(btVector3(0, 0, 0));
        s->rb->setAngularVelocity(btVector3(0, 0, 0));
        s->rb->setActivationState(ISLAND_SLEEPING);
        velocity_ = glm::vec3(0.0f);
        angularVelocity_ = glm::vec3(0.0f);
    }
}

void RigidBody::addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    auto* s = live(*this, slot_);
    if (!s || !s->moving()) return;
    btRigidBody& rb = *s->rb;
    btVector3 f = toBt(force);
    // Bullet divides by the mass, so multiplying first cancels it: an acceleration of 10 on mass 4
    // becomes a force of 40, and 40 / 4 is 10 again. The slot's mass is used, not the public
    // field, which code may have changed since the last step.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= s->mass;
    // Bullet wants the point as an offset from the centre of mass in world axes; the offset is
    // what produces the turning part.
    const btVector3 rel = toBt(worldPoint) - rb.getCenterOfMassPosition();
    rb.activate(true);
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        rb.applyForce(f, rel);  // Bullet clears forces after each step: this acts for one step
    } else {
        // An impulse changes the velocities at once, so the stored copies are refreshed here. A
        // force shows only after the next step, so its branch leaves them alone.
        rb.applyImpulse(f, rel);
        velocity_ = toGlm(rb.getLinearVelocity());
        angularVelocity_ = toGlm(rb.getAngularVelocity());
    }
}

// Pushing at the centre of mass makes the offset zero, so the body gains no spin. The live check
// is needed here as well, because the centre is read from the Bullet body before the call is
// passed on.
void RigidBody::addForce(const glm::vec3& force, ForceMode mode) {
    auto* s = live(*this, slot_);
    if (!s || !s->moving()) return;
    addForceAtPosition(force, toGlm(s->rb->getCenterOfMassPosition()), mode);
}

void RigidBody::addTorque(const glm::vec3& torque, ForceMode mode) {
    auto* s = live(*this, slot_);
    if (!s || !s->moving()) return;
    btRigidBody& rb = *s->rb;
    rb.activate(true);
    btVector3 t = toBt(torque);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Mass ignored: scale by the inertia so the angular change is the given amount.
        const btVector3 inv = rb.getInvInertiaDiagLocal();
        // An axis with zero inverse inertia cannot be turned; it gets 0 in place of a division by
        // zero.
        t = btVector3(inv.x() > 0 ? t.x() / inv.x() : 0, inv.y() > 0 ? t.y() / inv.y() : 0,
                      inv.z() > 0 ? t.z() / inv.z() : 0);
    }
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        rb.applyTorque(t);
    } else {
        rb.applyTorqueImpulse(t);
        angularVelocity_ = toGlm(rb.getAngularVelocity());
    }
}

// Finds the collider point nearest to the centre, scales the power by its distance, picks a
// direction and leaves the mode and the waking to addForceAtPosition(). A radius of 0 or less is
// refused because the falloff divides by it.
void RigidBody::addExplosionForce(float power, const glm::vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    auto* s = live(*this, slot_);
    if (!s || !s->moving() || radius <= 0.0f) return;
    const btVector3 c = toBt(centre);
    // The centre of mass stands in as the point to push when the body has no colliders.
    btVector3 nearest = s->rb->getCenterOfMassPosition();
    float best = std::numeric_limits<float>::infinity();
    for (auto* col : s->colliders) {
        float d = 0.0f;
        const btVector3 q = physics::detail::nearestPoint(*col->shape, col->worldTransform(), c, &d);
        if (d < best) {
            best = d;
            nearest = q;
        }
    }
    if (s->colliders.empty()) best = (nearest - c).length();
    if (best >= radius) return;
    // Linear falloff: power 100, radius 5 and distance 2 give 100 × (1 − 0.4) = 60. The distance
    // is measured from the real centre, so upwardsModifier tilts the push without changing its
    // strength.
    const float magnitude = power * (1.0f - best / radius);
    const btVector3 from = c - btVector3(0.0f, upwardsModifier, 0.0f);
    btVector3 dir = nearest - from;
    // With the centre inside a collider, nearest is the centre itself and dir is zero unless
    // upwardsModifier lifts it, so the push goes towards the centre of mass. If that coincides
    // too, straight up is used, since a zero vector cannot be normalised.
    if (dir.length2() < 1e-12f) dir = s->rb->getCenterOfMassPosition() - from;
    if (dir.length2() < 1e-12f) dir = btVector3(0.0f, 1.0f, 0.0f);
    dir.normalize();
    addForceAtPosition(toGlm(dir * magnitude), toGlm(nearest), mode);
}

}  // namespace pf
