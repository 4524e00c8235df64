// The rotation lock: OffRotate freezes the orientation the screen shows now, OnRotate lets it
// follow the device again. Every controller unlocks before its first frame.
#pragma once
#include "platform/core/Registry.h"

class RotationController : public pf::Behaviour {
public:
    static inline bool Locked = false;

    static void OnRotate();
    static void OffRotate();

    void onStart() override;
    static void reflect(pf::TypeBuilder<RotationController>& t);
};
