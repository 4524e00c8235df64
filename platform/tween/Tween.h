// Value animation of objects: move, punch and shake the scale, fade the material alpha.
//
// Contract:
// - Tweens run in game time (they slow down with the time scale and stand still while it is held;
//   an unscaled one runs in real time), advancing in frame step 7.
//   A tween started during a frame first advances in the next frame; after delay + time game
//   seconds it sets its end value exactly and ends.
// - One tween per kind and object: starting a move (moveTo, moveFrom, moveAxis), punchScale,
//   shakeScale or fadeTo on an object replaces the running tween of that kind on it. A replaced
//   punch or shake hands over the scale it started from, so repeated punches never drift.
// - moveFrom puts the object at the start position at once (also during its delay) and moves it
//   back to where it stood (where a replaced move was heading, when one was running).
// - Tweens of a destroyed object end silently.
#pragma once
#include <functional>
#include <glm/glm.hpp>

namespace pf {
class Object;
}

namespace pf::tween {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack };
enum class Axis { X, Y, Z };

struct Options {
    Ease ease = Ease::InOutQuad;
    float delay = 0.0f;  // game seconds before the tween starts
    bool local = false;  // move in the parent's space instead of the world's
    bool unscaled = false;  // real seconds: a UI tween that runs while the game clock is held
};

// Eased progress for u in [0, 1].
float ease(Ease e, float u);
// The punch curve: 0 at both ends, 1 at its jolt (u = 0.1), then wobbling back to 0.
float punchCurve(float u);

void moveTo(Object& obj, glm::vec3 position, float time, Options opts = {});
void moveFrom(Object& obj, glm::vec3 position, float time, Options opts = {});
void moveAxis(Object& obj, Axis axis, float to, float time, Options opts = {});
// Scale = start + amount × punchCurve; back to the start scale at the end.
void punchScale(Object& obj, glm::vec3 amount, float time, Options opts = {});
// Scale = start + amount × (1 − u) × a jitter in [−1, 1] per axis; back to the start at the end.
void shakeScale(Object& obj, glm::vec3 amount, float time, Options opts = {});
// Alpha of the material colour of the object and its children (through the alpha hooks).
void fadeTo(Object& obj, float alpha, float time, Options opts = {});
// Ends every tween on obj where it stands; punch and shake put the start scale back.
void stop(Object& obj);
bool isRunning(const Object& obj);

// The renderer supplies access to an object's material alpha (its own material, copied on first
// write). get returns false when the object has no material.
struct AlphaHooks {
    std::function<bool(Object&, float&)> get;
    std::function<void(Object&, float)> set;
};
void setAlphaHooks(AlphaHooks hooks);

}  // namespace pf::tween
