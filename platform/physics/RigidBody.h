// A rigid body on an object. Scene key "body": {"mass": 1, "drag": 0, "angularDrag": 0.05,
// "useGravity": true, "isKinematic": false, "constraints": "none" | "freezePositionY" |
// ["freezePositionY", "freezeRotation"], "velocity": [x, y, z], "angularVelocity": [x, y, z]}.
// Colliders on the object and below it (down to the next body) make up its shape. A body is in
// the world while it is enabled and its object is active in the hierarchy.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"

namespace pf {

template <class T>
class TypeBuilder;

namespace physics::detail {
struct BodySlot;
}

enum class ForceMode {
    Force,           // newtons for one step: Δv = F·dt / m
    Acceleration,    // for one step, mass ignored: Δv = a·dt
    Impulse,         // at once: Δv = J / m
    VelocityChange,  // at once, mass ignored: Δv = v
};

// Axes a body may not move along or turn about (bit flags; combine with |).
enum class Constraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr Constraints operator|(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr Constraints operator&(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr Constraints operator~(Constraints a) {
    return static_cast<Constraints>(~static_cast<int>(a) & static_cast<int>(Constraints::FreezeAll));
}
constexpr bool any(Constraints c) { return c != Constraints::None; }

class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // Settings; changes made by code take effect at the next physics step.
    float mass = 1.0f;          // > 0; a body of mass <= 0 does not move
    float drag = 0.0f;          // linear: v is divided by (1 + dt·drag) each step
    float angularDrag = 0.05f;  // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;   // moved only by code (its object's transform), pushes others

    Constraints constraints() const { return constraints_; }
    void setConstraints(Constraints c);

    // Velocities in world space. Setting one wakes the body.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const glm::vec3& w);

    // The body's pose as of the last physics step (or as its object says before it joins).
    glm::vec3 position() const;
    glm::quat rotation() const;
    // Moves the body (and its object) at once, as a teleport.
    void setPosition(const glm::vec3& p);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    // Forces act on the next physics step (Force, Acceleration) or at once (Impulse,
    // VelocityChange). They wake the body. Ignored for kinematic bodies and bodies not in the world.
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // The explosion force: power × (1 − d / radius) (nothing at or beyond radius), where d is the
    // distance from centre to the nearest point of the body's colliders; it acts along the line
    // from centre lowered by upwardsModifier to that point, at that point. A centre inside a
    // collider pushes with full power, from the centre towards the body's centre.
    void addExplosionForce(float power, const glm::vec3& centre, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    // True while the body takes part in the simulation.
    bool inWorld() const;

    void onAttach() override;
    void onDetach() override;
    void onActivation(bool active) override;

    static void reflect(TypeBuilder<RigidBody>& t);

private:
    friend struct physics::detail::BodySlot;
    friend class PhysicsSystem;
    Constraints constraints_ = Constraints::None;
    glm::vec3 velocity_{0.0f};         // mirrors the simulation after every step
    glm::vec3 angularVelocity_{0.0f};
    physics::detail::BodySlot* slot_ = nullptr;  // owned by the physics system
};

// Constraints in content: "none", one flag name, or an array of flag names
// ("freezePositionX/Y/Z", "freezeRotationX/Y/Z", "freezePosition", "freezeRotation", "freezeAll").
template <>
struct Codec<Constraints> {
    static constexpr bool isValue = true;
    static Status read(const json& j, Constraints& v, LoadContext& ctx);
    static json write(Constraints v);
};

}  // namespace pf
