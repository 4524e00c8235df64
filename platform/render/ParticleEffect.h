// CPU particles: bursts (blast, shred, win) and looping sparkles (crosshair, aim indicator).
// Simulated in game time just before drawing, with a random stream of their own so that effects
// never shift the game's random numbers. Scene key "particles":
//   {"playOnAwake": true, "loop": false, "duration": 1, "rate": 0, "burst": 30,
//    "lifetime": [0.5, 1], "speed": [2, 4], "size": [0.1, 0.2], "shape": "sphere" | "hemisphere" |
//    "cone", "radius": 0.1, "angle": 25, "gravity": 1, "drag": 0, "startColor": [..],
//    "endColor": [..], "texture": "@spark", "additive": true, "collision": true, "bounce": 0.4,
//    "maxParticles": 500, "destroyOnEnd": false}
// A cone points along the object's forward axis (+z), a hemisphere along its up axis.
// With collision on, particles bounce off the world (physics ray casts where the physics
// facility provides them, else the plane y = 0).
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/render/Texture.h"

namespace pf {

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 0.1f;
};

class ParticleEffect : public Component {
public:
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1.0f;  // seconds of emission per cycle
    float rate = 0.0f;      // particles per second while emitting
    int burst = 0;          // particles emitted when a cycle starts
    glm::vec2 lifetime{1.0f, 1.0f};
    glm::vec2 speed{1.0f, 2.0f};
    glm::vec2 size{0.1f, 0.1f};
    std::string shape = "sphere";
    float radius = 0.0f;
    float angle = 25.0f;
    float gravity = 0.0f;  // multiples of 9.81 downwards
    float drag = 0.0f;     // fraction of velocity lost per second
    Color startColor{1.0f};
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    Asset<Texture> texture;
    bool additive = true;
    bool collision = true;
    float bounce = 0.4f;
    int maxParticles = 500;
    bool destroyOnEnd = false;

    // Starts a cycle (burst, then rate for `duration`). Calling it while playing does nothing.
    void play();
    // Stops emitting; live particles fade out by themselves.
    void stop();
    // Stops and removes every particle.
    void clear();
    // Emitting or any particle alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    // Emits n particles now, whether playing or not.
    void emit(int n);
    void setCollision(bool on) { collision = on; }

    // One step of dt game seconds (the render facility calls it once a frame). Without move the
    // particles only age and emission goes on: what decides when the effect ends stays exact
    // while nothing is drawn, and their flight (with its collision casts) is skipped.
    void simulate(float dt, bool move = true);
    const std::vector<Particle>& particles() const { return particles_; }

    // The world the particles bounce off: from, to → hit point and normal. Installed by the
    // physics facility; without it particles bounce off the plane y = 0.
    struct Hit {
        glm::vec3 point, normal;
    };
    using WorldCast = std::function<std::optional<Hit>(const glm::vec3& from, const glm::vec3& to)>;
    static void setWorldCast(WorldCast cast);

    void onActivation(bool active) override;
    static void reflect(TypeBuilder<ParticleEffect>& t);

private:
    float rand01();
    void spawnOne();
    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool awoken_ = false;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    std::uint64_t rng_ = 0;
};

}  // namespace pf
