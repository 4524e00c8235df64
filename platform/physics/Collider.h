// Colliders: the shapes of bodies, static scenery and trigger volumes. Scene key "collider":
// {"shape": "box", "size": [1, 1, 1], "center": [0, 0, 0], "isTrigger": false} or an array of
// them; shapes "box" (size), "sphere" (radius), "capsule" (radius, height, direction 0/1/2 = x/y/z),
// "cylinder" (radius, height; along y), "mesh" (primitive "box" | "cylinder" | "sphere" | "quad",
// or vertices [[x,y,z], ...] with triangles [i0, i1, i2, ...]; convex true/false).
//
// A collider belongs to the nearest body on its object or above it (a compound shape when there
// are several); without one it is static scenery. Each collider counts separately in queries
// and trigger events, and reports its own object even when it joins an ancestor's body.
// Shape fields and the object's scale are read when the collider joins the world; call
// refresh() after changing them.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace pf {

template <class T>
class TypeBuilder;
class RigidBody;

namespace physics::detail {
struct ColliderSlot;
}

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // in the object's local space
    float friction = 0.6f;   // the body's first collider decides for the whole body
    float bounciness = 0.0f;

    // The body this collider moves with: on its own object or the nearest ancestor that has one.
    RigidBody* attachedRigidbody() const;
    // Rebuilds the shape from the current fields and the object's scale.
    void refresh();
    // True while the collider takes part in the simulation and in queries.
    bool inWorld() const;
    // The world-space point of this collider nearest to p (p itself when p is inside).
    glm::vec3 closestPoint(const glm::vec3& p) const;

    void onAttach() override;
    void onDetach() override;
    void onActivation(bool active) override;

protected:
    template <class T>
    static void reflectBase(TypeBuilder<T>& t);

private:
    friend struct physics::detail::ColliderSlot;
    friend class PhysicsSystem;
    physics::detail::ColliderSlot* slot_ = nullptr;  // owned by the physics system
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // axis: 0 = x, 1 = y, 2 = z
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};

class CylinderCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 1.0f;  // along the object's y axis
    static void reflect(TypeBuilder<CylinderCollider>& t);
};

class MeshCollider : public Collider {
public:
    std::string primitive;               // "box", "cylinder", "sphere", "quad"; "" = vertices
    std::vector<glm::vec3> vertices;     // local space
    std::vector<int> triangles;          // three indices per triangle (non-convex meshes)
    bool convex = true;                  // false: a triangle mesh, for static scenery only
    static void reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace pf
