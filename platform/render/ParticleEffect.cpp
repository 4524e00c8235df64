/*
 * Emits particles and moves them on the CPU. play() opens a cycle, and simulate() then does each
 * step in a fixed order: emit what is due, age and move, remove the expired, and perhaps destroy
 * the object. Stopping only ends emission, so living particles run out their time, whereas clear()
 * drops them at once.
 */
#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pf {

PF_REGISTER(ParticleEffect);

namespace {
const bool kParticlesKey = (Registry::get().addObjectKey("particles", "ParticleEffect"), true);
// Empty until setWorldCast() is called; simulate() then collides particles with the plane y = 0
// instead.
ParticleEffect::WorldCast& worldCast() {
    static ParticleEffect::WorldCast c;
    return c;
}
constexpr float kPi = 3.14159265358979f;
}  // namespace

void ParticleEffect::setWorldCast(WorldCast cast) { worldCast() = std::move(cast); }

void ParticleEffect::reflect(TypeBuilder<ParticleEffect>& t) {
    t.field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("loop", &ParticleEffect::loop)
        .field("duration", &ParticleEffect::duration)
        .field("rate", &ParticleEffect::rate)
        .field("burst", &ParticleEffect::burst)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("speed", &ParticleEffect::speed)
        .field("size", &ParticleEffect::size)
        .field("shape", &ParticleEffect::shape)
        .field("radius", &ParticleEffect::radius)
        .field("angle", &ParticleEffect::angle)
        .field("gravity", &ParticleEffect::gravity)
        .field("drag", &ParticleEffect::drag)
        .field("startColor", &ParticleEffect::startColor)
        .field("endColor", &ParticleEffect::endColor)
        .field("texture", &ParticleEffect::texture)
        .field("additive", &ParticleEffect::additive)
        .field("collision", &ParticleEffect::collision)
        .field("bounce", &ParticleEffect::bounce)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .field("destroyOnEnd", &ParticleEffect::destroyOnEnd);
}

float ParticleEffect::rand01() {
    // Xorshift can't leave a state of zero, so zero serves as the mark for not yet seeded. The
    // object's id goes into the seed so that effects on different objects get different streams.
    if (rng_ == 0) rng_ = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(object().id().index) << 32 | object().id().gen);
    // xorshift64*: a stream of the effect's own, independent of the game's random numbers.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // The shift keeps the top 24 bits, which a float holds exactly, so the result can be 0 but
    // stays below 1.
    return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleEffect::spawnOne() {
    // At the limit a particle is dropped, not saved for later.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    const Transform& t = object().transform();
    const glm::quat rot = t.rotation();
    glm::vec3 dir;
    if (shape == "cone") {
        // The square root evens out the density across the cone; without it, directions would
        // crowd around the axis, the object's local z. With an angle of 30, a draw of 0.25 gives
        // 15 degrees.
        const float a = glm::radians(angle) * std::sqrt(rand01());
        const float phi = 2.0f * kPi * rand01();
        dir = rot * glm::vec3(std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a));
    } else {
        // A uniform height with a uniform turn spreads directions evenly over the sphere. The
        // max() keeps a rounding error from putting a negative number under the root.
        const float z = rand01() * 2.0f - 1.0f;
        const float phi = 2.0f * kPi * rand01();
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = glm::vec3(r * std::cos(phi), z, r * std::sin(phi));
        if (shape == "hemisphere") {
            const glm::vec3 up = rot * glm::vec3(0, 1, 0);
            // Mirroring the lower half keeps the spread even without drawing again.
            if (glm::dot(dir, up) < 0.0f) dir = -dir;
        }
    }
    Particle p;
    p.position = t.position() + dir * radius * rand01();
    p.velocity = dir * (speed.x + (speed.y - speed.x) * rand01());
    p.lifetime = std::max(0.001f, lifetime.x + (lifetime.y - lifetime.x) * rand01());
    p.size = size.x + (size.y - size.x) * rand01();
    particles_.push_back(p);
}

void ParticleEffect::emit(int n) {
    for (int i = 0; i < n; ++i) spawnOne();
}

void ParticleEffect::play() {
    // Calling play() while it is emitting neither restarts the cycle nor repeats the burst.
    if (emitting_) return;
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    emit(burst);
}

void ParticleEffect::stop() { emitting_ = false; }

void ParticleEffect::clear() {
    emitting_ = false;
    particles_.clear();
}

void ParticleEffect::simulate(float dt, bool move) {
    if (dt <= 0.0f) return;
    const bool wasPlaying = isPlaying();
    if (emitting_) {
        cycleTime_ += dt;
        // Carries the fraction of a particle over to the next step: a rate of 10 with steps of
        // 0.25 s owes 2.5, so 2 are emitted and 0.5 stays, and the next step emits 3.
        emitDebt_ += rate * dt;
        const int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
        if (cycleTime_ >= duration) {
            if (loop) {
                // Keeps the overshoot, so loops don't drift: with a duration of 2, a time of 2.1
                // becomes 0.1. The lower bound avoids fmod by zero. A step that spans several
                // cycles still gives one burst.
                cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
                emit(burst);
            } else {
                emitting_ = false;
            }
        }
    }
    const glm::vec3 g{0.0f, -9.81f * gravity, 0.0f};
    // The clamp stops a large drag or a long step from reversing the velocity.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (Particle& p : particles_) {
        // Age advances even when move is false, so particles that are held still expire on time.
        p.age += dt;
        if (!move) continue;
        p.velocity = (p.velocity + g * dt) * keep;
        const glm::vec3 next = p.position + p.velocity * dt;
        if (collision) {
            std::optional<Hit> hit;
            if (worldCast()) {
                hit = worldCast()(p.position, next);
            } else if (p.position.y >= 0.0f && next.y < 0.0f) {
                // The fraction of the step at which the path meets y = 0: going from 3 to -1 gives
                // 0.75. The divisor is positive because next.y is below zero.
                const float k = p.position.y / (p.position.y - next.y);
                hit = Hit{p.position + (next - p.position) * k, {0, 1, 0}};
            }
            if (hit) {
                const glm::vec3 n = glm::normalize(hit->normal);
                // Mirrors the velocity at the surface and scales all of it, the sliding part too:
                // (1, -4, 0) on level ground with a bounce of 0.5 becomes (0.5, 2, 0).
                p.velocity = (p.velocity - 2.0f * glm::dot(p.velocity, n) * n) * bounce;
                // Lifted slightly off the surface so that the next step doesn't start on it. The
                // rest of this step's travel is dropped.
                p.position = hit->point + n * 1e-3f;
                continue;
            }
        }
        p.position = next;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Comparing with the state at the start limits this to the step in which playing ends.
    if (wasPlaying && !isPlaying() && destroyOnEnd) world().destroy(object());
}

void ParticleEffect::onActivation(bool active) {
    // Only the first activation can start the effect; switching the object off and on again
    // doesn't replay it.
    if (active && !awoken_) {
        awoken_ = true;
        if (playOnAwake) play();
    }
}

}  // namespace pf
