// What a behaviour learns when its body starts touching another collider.
#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace pf {

class Collider;
class RigidBody;
class Object;

// Delivered to onContact of the behaviours on both sides, seen from the receiver: the fields
// describe the other side. Valid only during the call; keep Ref/ObjRef handles, not pointers.
struct Contact {
    Collider* collider = nullptr;        // the other collider
    RigidBody* otherBody = nullptr;      // its body; nullptr for a static collider
    Object* otherObject = nullptr;       // the other collider's own object
    std::vector<glm::vec3> points;       // world contact points
    // Receiver's velocity minus the other's, just before the step in which they met.
    glm::vec3 relativeVelocity{0.0f};
};

}  // namespace pf
