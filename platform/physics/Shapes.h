// Bullet shapes from collider fields, and nearest points on them (back-end files only).
#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "platform/physics/Collider.h"

namespace pf::physics::detail {

// The shape of a collider at its object's current scale. Triangle meshes keep their vertex
// storage in mesh.
std::unique_ptr<btCollisionShape> buildShape(const Collider& c, std::unique_ptr<btTriangleMesh>& mesh);
// The collider's centre offset (scaled) as a transform in its object's frame.
btTransform centerOffset(const Collider& c);
// The point of the shape nearest to p, and its distance (0 when p is inside).
btVector3 nearestPoint(const btCollisionShape& shape, const btTransform& t, const btVector3& p, float* distance);
// The same for any convex shape, found by GJK against a point (what nearestPoint falls back to).
btVector3 nearestOnConvex(const btConvexShape& shape, const btTransform& t, const btVector3& p, float* distance);

}  // namespace pf::physics::detail
