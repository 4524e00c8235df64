// The frame clock. unscaledDelta is the frame's real duration (fixed in headless runs);
// timeScale multiplies it into delta and game time.
#pragma once
#include <cstdint>

namespace pf {

struct Time {
    double time = 0.0;           // game time at the start of this frame
    double unscaledTime = 0.0;   // real time at the start of this frame
    float delta = 0.0f;          // game seconds of this frame
    float unscaledDelta = 0.0f;  // real seconds of this frame
    float timeScale = 1.0f;      // only the blast controller changes it
    // The game clock stands still (the pause menu is open): frames go on with no game time, so
    // no physics step, game-time wait, tween or timed destruction moves. It holds over the time
    // scale rather than replacing it, and a scene load ends it.
    bool held = false;
    std::int64_t frame = 0;      // frames started so far, counting from 0
    int targetFrameRate = 60;    // windowed runs pace themselves to this
    bool inFrame = false;        // between advance() and the end of the frame
    // Physics time: the fixed steps taken so far and the game time they cover. Gameplay that
    // must not depend on the frame rate (the level judge, fuses) counts these, not frames.
    std::int64_t fixedSteps = 0;
    double fixedTime = 0.0;


    // Starts a new frame of real duration dt: the clock moves by dt (game time by dt × timeScale).
    void advance(float dt) {
        unscaledDelta = dt;
        delta = held ? 0.0f : dt * timeScale;
        time += delta;
        unscaledTime += dt;
        inFrame = true;
    }
    // Ends the hold within the frame: the frame gets its game time after all.
    void release() {
        if (!held) return;
        held = false;
        delta = unscaledDelta * timeScale;
        time += delta;
    }
    // Ends the current frame: the frame counter moves on to the next one.
    void endFrame() {
        ++frame;
        inFrame = false;
    }
};

Time& time();

}  // namespace pf
