// The SDL device side of input: maps window events to the virtual buttons, axes, pointer and
// touches of pf::Input.
//   "Fire1": left mouse button, or the first touch
//   "Fire2": right mouse button, left Ctrl, or a second touch while it is held
//   "Vertical": up / W = +1, down / S = -1
//   "Back": Escape (and the Android back key, SDL's AC Back)
// Touches come from SDL finger events only; the mouse events that SDL synthesises from touches
// are ignored, so a finger is never counted twice.
#pragma once
#include <glm/glm.hpp>

#include "platform/input/Input.h"

union SDL_Event;

namespace pf::input {

// Applies one SDL event to pf::Input. Returns true when it was an input event.
bool handleSdlEvent(const SDL_Event& e);
// Forgets held keys and fingers (focus lost, new run).
void resetDevices();
// A touch as a touch screen reports it (pixels from the top-left). The first finger down also
// moves the pointer and holds "Fire1"; a second finger holds "Fire2". SDL finger events and
// the "touch" script action both come through here.
void applyTouch(int id, TouchPhase phase, glm::vec2 topLeftPixels);

}  // namespace pf::input
