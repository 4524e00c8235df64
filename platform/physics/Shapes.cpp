/*
 * Builds Bullet shapes from collider fields at the object's current world scale, and finds the
 * point of a shape nearest to a given point. buildShape() chooses by the collider's dynamic type
 * and falls back to an empty shape. Triangle meshes are the one case where the shape refers to
 * outside storage, so the caller must keep mesh alive as long as the shape. nearestPoint() solves
 * spheres and boxes directly, hands other convex shapes to nearestOnConvex() and uses the bounding
 * box for the rest. When p is inside, the answer is p itself with distance 0.
 */
#include "platform/physics/Shapes.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/physics/Convert.h"

namespace pf::physics::detail {

namespace {

// Hull shapes grow by their margin; keep it small so hulls match their vertices closely.
constexpr float kHullMargin = 0.005f;
// Lower limit for radii and half extents, so that a zero size or scale does not give a degenerate
// shape.
constexpr float kMinExtent = 1e-4f;

// The sign is dropped before the limit applies: -0.5 gives 0.5, and 0 gives 0.0001.
float atLeast(float v) { return std::max(std::abs(v), kMinExtent); }

// Unit primitives, centred on the origin: box and cylinder 1 × 1 × 1 (cylinder along y,
// radius 0.5), sphere of radius 0.5, quad 1 × 1 in the xy plane.
std::vector<glm::vec3> primitivePoints(const std::string& name) {
    // Stays empty for an unknown name; buildShape() copes with that.
    std::vector<glm::vec3> pts;
    constexpr int kSegments = 24;
    constexpr float kPi = 3.14159265358979f;
    if (name == "box") {
        // Each bit of i picks the side on one axis: i = 5 sets bits 0 and 2, giving (0.5, -0.5,
        // 0.5).
        for (int i = 0; i < 8; ++i) pts.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    } else if (name == "cylinder") {
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kSegments;
            pts.push_back({0.5f * std::cos(a), 0.5f, 0.5f * std::sin(a)});
            pts.push_back({0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a)});
        }
    } else if (name == "sphere") {
        // Thirteen rings from pole to pole, both included, with 24 points each. On the pole rings
        // the points fall together.
        for (int r = 0; r <= kSegments / 2; ++r) {
            const float phi = kPi * static_cast<float>(r) / (kSegments / 2);
            for (int i = 0; i < kSegments; ++i) {
                const float a = 2.0f * kPi * static_cast<float>(i) / kSegments;
                pts.push_back({0.5f * std::sin(phi) * std::cos(a), 0.5f * std::cos(phi), 0.5f * std::sin(phi) * std::sin(a)});
            }
        }
    } else if (name == "quad") {
        pts = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    }
    return pts;
}

}  // namespace

// The scale keeps its sign here, unlike in buildShape(), so a mirrored object mirrors the offset:
// centre (1, 0, 0) at scale (-2, 1, 1) lands at (-2, 0, 0).
btTransform centerOffset(const Collider& c) {
    const glm::vec3 s = c.object().transform().lossyScale();
    return btTransform(btQuaternion::getIdentity(), toBt(c.center * s));
}

std::unique_ptr<btCollisionShape> buildShape(const Collider& c, std::unique_ptr<btTriangleMesh>& mesh) {
    const glm::vec3 s = glm::abs(c.object().transform().lossyScale());
    // Frees the triangles of an earlier build, so a shape made over them must not be used after
    // this call. On return mesh is set only for a triangle mesh shape.
    mesh.reset();
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        // Bullet takes half extents: size 2 at scale 3 gives 3.
        const glm::vec3 h = glm::abs(b->size * s) * 0.5f;
        return std::make_unique<btBoxShape>(btVector3(atLeast(h.x), atLeast(h.y), atLeast(h.z)));
    }
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 1)
    // gives 1.
    if (auto* sp = dynamic_cast<const SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(atLeast(sp->radius * std::max({s.x, s.y, s.z})));
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(cap->direction, 0, 2);
        const float along = s[axis];
        // The two axes other than the capsule's own: for axis 1 these are 2 and 0. The larger one
        // wins, as the cross-section stays round.
        const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float r = atLeast(cap->radius * across);
        // The collider's height includes the round ends, Bullet's does not. Height 2 with radius
        // 0.5 leaves 1; a height below twice the radius leaves 0, which is a sphere.
        const float straight = std::max(0.0f, cap->height * along - 2.0f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
        return std::make_unique<btCapsuleShape>(r, straight);
    }
    if (auto* cy = dynamic_cast<const CylinderCollider*>(&c)) {
        const float r = atLeast(cy->radius * std::max(s.x, s.z));
        return std::make_unique<btCylinderShape>(btVector3(r, atLeast(cy->height * s.y * 0.5f), r));
    }
    if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
        std::vector<glm::vec3> pts = m->primitive.empty() ? m->vertices : primitivePoints(m->primitive);
        // Named primitives have points but no triangle list, so they become hulls whatever convex
        // says, as does a mesh with fewer than three indices.
        if (m->convex || m->triangles.size() < 3 || !m->primitive.empty()) {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounding box update for each point; recalcLocalAabb()
            // then does it once and must follow the last point.
            for (const glm::vec3& p : pts) hull->addPoint(toBt(p * s), false);
            // A hull without points has no extent to query, so a single point at the origin stands
            // in.
            if (pts.empty()) hull->addPoint(btVector3(0, 0, 0), false);
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            return hull;
        }
        mesh = std::make_unique<btTriangleMesh>();
        // Leftover indices that do not fill a triple are ignored: 7 indices give 2 triangles.
        for (std::size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
            const int a = m->triangles[i], b = m->triangles[i + 1], d = m->triangles[i + 2];
            const int n = static_cast<int>(pts.size());
            if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) continue;  // checked at load
            mesh->addTriangle(toBt(pts[static_cast<std::size_t>(a)] * s), toBt(pts[static_cast<std::size_t>(b)] * s),
                              toBt(pts[static_cast<std::size_t>(d)] * s));
        }
        // Bullet builds its tree in the shape's constructor and needs at least one triangle for
        // it.
        if (mesh->getNumTriangles() == 0) {
            mesh.reset();
            return std::make_unique<btEmptyShape>();
        }
        // The shape keeps only the raw pointer, which is why ownership stays with the caller's
        // mesh.
        return std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    }
    return std::make_unique<btEmptyShape>();
}

btVector3 nearestOnConvex(const btConvexShape& shape, const btTransform& t, const btVector3& p, float* distance) {
    *distance = 0.0f;
    // A sphere of radius 0 plays the part of the point, so the shape-to-shape search can be used.
    btSphereShape point(0.0f);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(&shape, &point, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = t;
    in.m_transformB.setIdentity();
    in.m_transformB.setOrigin(p);
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // No result, touching and overlap all count as inside.
    if (!out.m_hasResult || out.m_distance <= 0.0f) return p;
    *distance = out.m_distance;
    // The reported point lies on the second object, which is p, and the normal points from there
    // to the shape. With a face at x = 1 and p at x = 3, the normal is -x and the distance 2, so 3
    // − 2 = 1.
    return out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance;
}

btVector3 nearestPoint(const btCollisionShape& shape, const btTransform& t, const btVector3& p, float* distance) {
    *distance = 0.0f;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            const btVector3 d = p - t.getOrigin();
            const float len = d.length();
            // Also catches p at the very centre, where the division by len below would fail.
            if (len <= r) return p;
            *distance = len - r;
            return t.getOrigin() + d * (r / len);
        }
        case BOX_SHAPE_PROXYTYPE: {
            // Bullet stores the box shrunk by its margin; this getter gives the full size back.
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btVector3 local = t.invXform(p);
            // Clamping in the box's own frame handles rotation: half extents of 1 and local (3,
            // 0.5, 0) give (1, 0.5, 0), at distance 2.
            const btVector3 clamped(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                                    std::clamp(local.z(), -h.z(), h.z()));
            const btVector3 q = t * clamped;
            *distance = (q - p).length();
            return *distance > 0.0f ? q : p;
        }
        default:
            break;
    }
    if (shape.isConvex()) return nearestOnConvex(static_cast<const btConvexShape&>(shape), t, p, distance);
    // Concave scenery: its bounding box is close enough for explosions and overlaps.
    btVector3 lo, hi;
    // This box is aligned to the world axes, so p needs no change of frame. A point within it
    // counts as inside even where no triangle is near.
    shape.getAabb(t, lo, hi);
    const btVector3 q(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()),
                      std::clamp(p.z(), lo.z(), hi.z()));
    *distance = (q - p).length();
    return *distance > 0.0f ? q : p;
}

}  // namespace pf::physics::detail
