// Shows how far a blast reaches while the player aims: its object, a flat disc of unit diameter,
// lies on the board at the snapped point, scaled to the blast controller's radius, and is drawn
// only while a press on the board aims. The cross named in `cross` (the touch crosshair) is moved
// to the same point while the mouse aims, so no marker stays at the board's centre while the aim
// is elsewhere; a finger keeps dragging the crosshair itself.
#pragma once
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class AimRing : public pf::Behaviour {
public:
    pf::ObjRef cross;
    float lift = 0.02f;  // above the aimed point, so the board does not hide it

    void onLateUpdate() override;

    static void reflect(pf::TypeBuilder<AimRing>& t);
};
