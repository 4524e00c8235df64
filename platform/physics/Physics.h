// The physics world: fixed steps, queries, global settings and render interpolation.
//
// The world steps at kFixedStep seconds of game time (it follows the time scale), from the
// frame loop's physics phase. After each step, trigger enter/exit and contact begin events are
// delivered to behaviours (onTriggerEnter/onTriggerExit/onContact). Handlers may destroy or
// deactivate objects and change bodies: nothing is removed from the world while it steps.
// Runs are deterministic: the same scene and input give bit-identical poses.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Contact.h"
#include "platform/physics/Ray.h"
#include "platform/physics/RigidBody.h"

namespace pf {
class Object;
}

namespace pf::physics {

inline constexpr float kFixedStep = 0.02f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Every layer but the ignore-raycast layer (2).
inline constexpr int kDefaultRaycastLayers = ~(1 << 2);
inline constexpr int kAllLayers = ~0;

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    RigidBody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

// The nearest collider along the ray within maxDistance whose object's layer is in layerMask;
// trigger colliders count only when queriesHitTriggers() is on.
bool raycast(const Ray& ray, RaycastHit& out, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
// Every collider that overlaps the sphere, on every layer, triggers included, in a stable order
// (the order in which colliders joined the world).
std::vector<Collider*> overlapSphere(const glm::vec3& centre, float radius, int layerMask = kAllLayers);

// Two solid colliders that interpenetrate, at least one of them on a body.
struct Overlap {
    Collider* a = nullptr;
    Collider* b = nullptr;  // a joined the world before b
    float depth = 0.0f;     // the deepest penetration between them
};
// Every such pair deeper than minDepth, as the contact test sees them now (a level's set-up before
// its first step, say), in join order. Triggers and colliders of one body are left out.
std::vector<Overlap> overlaps(float minDepth);

// Whether ray casts hit trigger colliders (default true). Content sets it; it lasts for the run.
void setQueriesHitTriggers(bool on);
bool queriesHitTriggers();
void setGravity(const glm::vec3& g);  // default (0, -9.81, 0)
glm::vec3 gravity();

// Render interpolation: the pose of an object between the last two physics steps at the
// current point in time. Objects without a moving body (and objects under none) are returned
// as their transforms say. Game logic always sees the latest step in the transforms; only
// drawing should use these.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
Pose interpolatedPose(const Object& obj);
// The world matrix to draw obj with: its transform, carried along with the interpolated pose of
// the nearest body on it or above it.
glm::mat4 renderMatrix(const Object& obj);

// Steps taken since the run started (tests, benchmarks).
long long stepCount();
// Brings pending additions and removals into the world now (done before every step and query).
void sync();

}  // namespace pf::physics
