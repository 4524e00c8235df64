// A free crosshair for touch screens: dragging the first finger moves its object in the object's
// own plane, and each new touch that lands on a collider copies `particle` at the crosshair.
// Reads touches only; the shot itself belongs to js_Click.
#pragma once
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

class js_Crosshair : public pf::Behaviour {
public:
    float speed = 0.5f;  // world units per screen pixel of finger movement
    pf::Asset<pf::Template> particle;

    void onUpdate() override;

    static void reflect(pf::TypeBuilder<js_Crosshair>& t);
};
