// An intro effect: when the level opens (and on every MoveToPoint) it zigzags over the board
// along six axis-parallel legs to random whole-number waypoints, then stays where the last leg
// ends. It touches nothing but its own object, so it never gets in the way of a shot.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_EffectStart : public pf::Behaviour {
public:
    // The waypoints of the sweep under way, drawn afresh at the start of each MTP.
    float posX = 0, posZ = 0, pos2X = 0, pos2Z = 0, pos3X = 0, pos3Z = 0;
    float travelTime = 1.0f;  // seconds per leg (and the wait after it)

    void onStart() override;

    // Starts another sweep. No guard: one already running goes on alongside it.
    void MoveToPoint();
    pf::Routine MTP();

    static void reflect(pf::TypeBuilder<js_EffectStart>& t);
};
