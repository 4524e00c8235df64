/*
 * Answers spatial queries against the Bullet world and works out where moving bodies are drawn
 * between fixed steps. The ray, sphere and overlap queries first call sync(), let Bullet find
 * candidates, then map each hit object, with a child index for compounds, back to its
 * ColliderSlot. Drawing reads the poses stored in BodySlot instead and blends them by the
 * accumulator. Everything goes through the single PhysicsSystem, and whatever reaches world()
 * needs that world to exist already.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/physics/Convert.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Shapes.h"

namespace pf::physics {

using namespace detail;

namespace {

bool layerIn(const Collider& c, int mask) {
    const int layer = c.object().layer;
    // The range check comes first because shifting by a negative count or by 32 and more is
    // undefined. Layer 3 with mask 8 gives 8 >> 3 = 1, so it passes.
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) >> layer) & 1u;
}

// The nearest hit that passes the layer mask and the trigger setting. Compound children are
// told apart by the child index Bullet reports, so each collider counts on its own.
struct NearestHit : btCollisionWorld::RayResultCallback {
    int mask = kDefaultRaycastLayers;
    bool triggers = true;
    ColliderSlot* hit = nullptr;
    btVector3 normal{0, 0, 0};

    // Replaces Bullet's own filter group test, so collision groups have no effect on rays. Layers
    // wait for addSingleResult, since the colliders of one compound may sit on different layers.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == 0) return false;
        if (!triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the child index in m_triangleIndex. A simple convex shape
        // comes without shape info and gives -1.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = PhysicsSystem::get().slotOf(r.m_collisionObject, child);
        // A refused hit leaves the fraction as it was, so a collider on a masked layer does not
        // hide one behind it.
        if (!s || !layerIn(*s->collider, mask) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = s;
        // Bullet may report the normal in the object's frame; the basis then turns it into world
        // space.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct Gather : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() != 0) found.push_back(o);
        return true;
    }
};

// The deepest contact per pair of solid colliders, keyed by their join order.
struct DeepestContacts : btCollisionWorld::ContactResultCallback {
    std::map<std::pair<std::uint32_t, std::uint32_t>, Overlap> pairs;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        auto& sys = PhysicsSystem::get();
        ColliderSlot* s0 = sys.slotOf(w0->getCollisionObject(), index0);
        ColliderSlot* s1 = sys.slotOf(w1->getCollisionObject(), index1);
        if (!s0 || !s1 || s0 == s1 || s0->collider->isTrigger || s1->collider->isTrigger) return 0;
        // Colliders of one body are parts of the same compound and are expected to overlap.
        if (s0->body && s0->body == s1->body) return 0;
        // Each body gets its own contactTest, so two touching bodies are reported from both sides.
        // Ordering by serial puts (5,2) and (2,5) under one key.
        if (s0->serial > s1->serial) std::swap(s0, s1);
        // Bullet's distance is negative in penetration: -0.02 becomes a depth of 0.02, while a gap
        // gives a negative depth.
        const float depth = -static_cast<float>(cp.getDistance());
        Overlap& o = pairs[{s0->serial, s1->serial}];
        if (!o.a || depth > o.depth) o = Overlap{s0->collider, s1->collider, depth};
        return 0;
    }
};

}  // namespace

std::vector<Overlap> overlaps(float minDepth) {
    auto& sys = PhysicsSystem::get();
    sys.sync();
    // Bodies placed since the last step still have the bounds they joined with.
    sys.world().updateAabbs();
    DeepestContacts found;
    auto& objects = sys.world().getCollisionObjectArray();
    // Only bodies start a test, so two pieces of static scenery are never paired. The map then
    // yields the pairs in join order.
    for (int i = 0; i < objects.size(); ++i)
        if (btRigidBody::upcast(objects[i]) && objects[i]->getUserIndex() == kBodyObject)
            sys.world().contactTest(objects[i], found);
    std::vector<Overlap> out;
    for (auto& [key, o] : found.pairs)
        if (o.depth > minDepth) out.push_back(o);
    return out;
}

void sync() { PhysicsSystem::get().sync(); }
long long stepCount() { return PhysicsSystem::get().steps; }
void setQueriesHitTriggers(bool on) { PhysicsSystem::get().queriesHitTriggers = on; }
bool queriesHitTriggers() { return PhysicsSystem::get().queriesHitTriggers; }

void setGravity(const glm::vec3& g) {
    auto& sys = PhysicsSystem::get();
    sys.world().setGravity(toBt(g));
    // Bodies copy the world's gravity when they join; give the new one to those that use it.
    auto& objects = sys.world().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (auto* rb = btRigidBody::upcast(objects[i]); rb && !(rb->getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
            rb->setGravity(toBt(g));
            // Bullet does not integrate sleeping bodies, so without this a resting one would
            // ignore the new gravity.
            rb->activate(true);
        }
}

glm::vec3 gravity() { return toGlm(PhysicsSystem::get().world().getGravity()); }

bool raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask) {
    auto& sys = PhysicsSystem::get();
    sys.sync();
    const float len = glm::length(ray.direction);
    // Written as negated comparisons so that NaN is rejected too. On every false return, out is
    // left untouched.
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    const glm::vec3 dir = ray.direction / len;
    // An endless ray is cut where the world ends, so the hit fraction keeps its precision.
    btVector3 lo, hi;
    sys.world().getBroadphase()->getBroadphaseAabb(lo, hi);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick low or high per axis: i = 5 gives high x, low y, high z. The
        // farthest corner bounds the useful ray length.
        const glm::vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
        reach = std::max(reach, glm::length(corner - ray.origin));
    }
    const float length = std::min(maxDistance, reach + 1.0f);
    // Infinite only when both maxDistance and reach are; the ray would then have no usable end
    // point.
    if (!std::isfinite(length)) return false;
    const btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * length);
    NearestHit cb;
    cb.mask = layerMask;
    cb.triggers = sys.queriesHitTriggers;
    sys.world().rayTest(from, to, cb);
    if (!cb.hit) return false;
    out.collider = cb.hit->collider;
    // The fraction runs along the shortened ray: 0.5 of a length of 50 is a distance of 25.
    out.distance = cb.m_closestHitFraction * length;
    out.point = ray.origin + dir * out.distance;
    out.normal = toGlm(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
    return true;
}

std::vector<Collider*> overlapSphere(const glm::vec3& centre, float radius, int layerMask) {
    auto& sys = PhysicsSystem::get();
    sys.sync();
    std::vector<Collider*> out;
    if (!(radius >= 0.0f)) return out;
    Gather g;
    const btVector3 c = toBt(centre), r(radius, radius, radius);
    // This compares boxes only. With radius 1, a point at offset (0.9, 0.9, 0) passes here but
    // lies about 1.27 away, so test() measures the real distance.
    sys.world().getBroadphase()->aabbTest(c - r, c + r, g);
    std::vector<ColliderSlot*> hits;
    auto test = [&](ColliderSlot* s) {
        if (!s || !s->shape || !layerIn(*s->collider, layerMask)) return;
        float d = 0.0f;
        nearestPoint(*s->shape, s->worldTransform(), c, &d);
        if (d <= radius) hits.push_back(s);
    };
    for (const btCollisionObject* o : g.found) {
        if (o->getUserIndex() == kColliderObject) {
            test(static_cast<ColliderSlot*>(o->getUserPointer()));
        } else {
            // A body has one box around its whole compound, so each collider needs its own test.
            for (ColliderSlot* s : static_cast<BodySlot*>(o->getUserPointer())->colliders) test(s);
        }
    }
    // The broadphase's order depends on its tree; sorting by serial keeps results repeatable.
    std::sort(hits.begin(), hits.end(), [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; });
    out.reserve(hits.size());
    for (ColliderSlot* s : hits) out.push_back(s->collider);
    return out;
}

Pose interpolatedPose(const Object& obj) {
    Pose pose{obj.transform().position(), obj.transform().rotation()};
    const BodySlot* s = PhysicsSystem::get().slotFor(obj);
    if (!s || !s->moving()) return pose;
    // Moved by code since the last step: draw it where it is.
    if (pose.position != s->lastPos || pose.rotation != s->lastRot) return pose;
    // The drawn pose trails the simulation by up to one step. With a quarter step accumulated, x
    // going from 2 to 4 is drawn at 2.5.
    const float a = static_cast<float>(std::clamp(PhysicsSystem::get().accumulator / kFixedStep, 0.0, 1.0));
    pose.position = glm::mix(s->prevPos, s->lastPos, a);
    pose.rotation = glm::slerp(s->prevRot, s->lastRot, a);
    return pose;
}

glm::mat4 renderMatrix(const Object& obj) {
    // The nearest moving body at or above obj decides, so attached children are drawn in step with
    // it.
    for (const Object* o = &obj; o; o = o->parent()) {
        const BodySlot* s = PhysicsSystem::get().slotFor(*o);
        if (!s || !s->moving()) continue;
        const Pose p = interpolatedPose(*o);
        glm::mat4 drawn = glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
        drawn = glm::scale(drawn, o->transform().lossyScale());
        // The inverse takes obj into the body's frame, and drawn puts it back at the blended pose.
        // Unrotated, with the body at x 4 but drawn at 2.5, a child at 5 appears at 3.5. The
        // inverse also removes the body's scale, which is why drawn carries it.
        return drawn * glm::inverse(o->transform().worldMatrix()) * obj.transform().worldMatrix();
    }
    return obj.transform().worldMatrix();
}

}  // namespace pf::physics
