// Local position, rotation and scale of an object; world values go through the parent chain.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pf {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    // Euler angles in degrees (x, then y, then z applied as z·x·y like most editors: yaw y, pitch x, roll z).
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 worldMatrix() const;
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    Object& object() const { return owner_; }

private:
    Object& owner_;
};

// Euler degrees <-> quaternion with the engine's convention (rotation order z, then x, then y).
glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);

}  // namespace pf
