// glm <-> Bullet value conversions (back-end files only).
#pragma once
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pf::physics::detail {

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
// btQuaternion takes w last and glm's constructor takes it first: the identity is (0, 0, 0, 1)
// there and (1, 0, 0, 0) in glm.
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// Position and rotation only; no scale is carried.
inline btTransform toBt(const glm::vec3& p, const glm::quat& q) { return btTransform(toBt(q), toBt(p)); }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

}  // namespace pf::physics::detail
