/*
 * Converts between an object's stored local values and world values by walking up the parent chain
 * on each call. Nothing is cached, so a moved parent shows in the next read of its children. The
 * setters undo the parent's world transform and store only the local result.
 */
#include "platform/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/core/Object.h"

namespace pf {

glm::quat quatFromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    // Applied z first, then x, then y (q = qy * qx * qz).
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerFromQuat(const glm::quat& q) {
    const glm::mat4 m = glm::mat4_cast(q);
    float x = 0, y = 0, z = 0;
    glm::extractEulerAngleYXZ(m, y, x, z);
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Brings each angle into 0 up to but not including 360: -90 becomes 270. Values within 1e-4 of
    // a full turn snap to 0, so rounding noise such as -0.00005 does not read back as nearly 360.
    for (int i = 0; i < 3; ++i) {
        if (deg[i] < 0.0f) deg[i] += 360.0f;
        if (deg[i] >= 360.0f) deg[i] -= 360.0f;
        if (std::abs(deg[i]) < 1e-4f || std::abs(deg[i] - 360.0f) < 1e-4f) deg[i] = 0.0f;
    }
    return deg;
}

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::worldMatrix() const {
    const Object* p = owner_.parent();
    return p ? p->transform().worldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
    const Object* p = owner_.parent();
    if (!p) return localPosition;
    return glm::vec3(p->transform().worldMatrix() * glm::vec4(localPosition, 1.0f));
}

void Transform::setPosition(const glm::vec3& world) {
    const Object* p = owner_.parent();
    if (!p) {
        localPosition = world;
        return;
    }
    // The parent matrix must be invertible, so no zero scale above. With the parent at x 10 and
    // scale 2, world x 14 is stored as 2.
    localPosition = glm::vec3(glm::inverse(p->transform().worldMatrix()) * glm::vec4(world, 1.0f));
}

glm::quat Transform::rotation() const {
    const Object* p = owner_.parent();
    return p ? p->transform().rotation() * localRotation : localRotation;
}

void Transform::setRotation(const glm::quat& world) {
    const Object* p = owner_.parent();
    // With a parent yaw of 90, a world yaw of 120 is stored as 30.
    localRotation = p ? glm::normalize(glm::inverse(p->transform().rotation()) * world) : world;
}

glm::vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }
void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }

glm::vec3 Transform::lossyScale() const {
    const Object* p = owner_.parent();
    // Multiplies axis by axis and leaves rotation out of account.
    return p ? p->transform().lossyScale() * localScale : localScale;
}

}  // namespace pf
