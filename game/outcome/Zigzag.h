// The zigzag shared by the intro, win and loss effects: six axis-parallel legs over the board to
// random whole-number waypoints.
#pragma once
#include <array>

#include "platform/core/Component.h"
#include "platform/time/Routine.h"

namespace zigzag {

// Draws the waypoints of a new sweep into the effect's fields: whole numbers -3..2, -5..4,
// -5..4, -5..4, -2..1, -5..4 (range excludes its upper end); the ranges are lopsided on purpose.
void drawWaypoints(float& posX, float& posZ, float& pos2X, float& pos2Z, float& pos3X, float& pos3Z);

// Moves the owner's object along X, Z, X, Z, X, Z to `to` (linear, travelTime a leg), waiting
// travelTime and then the end of the frame after each leg. Owned by `owner`: it ends with it.
pf::Routine runLegs(pf::Behaviour& owner, std::array<float, 6> to, float travelTime);

}  // namespace zigzag
