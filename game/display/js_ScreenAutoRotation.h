// Allows both landscape orientations at start; on the Windows Phone 8 player only, follows the
// device's landscape side and turns the main camera with it.
#pragma once
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class js_ScreenAutoRotation : public pf::Behaviour {
public:
    pf::ObjRef mainCamera;

    void onStart() override;
    void onUpdate() override;
    static void reflect(pf::TypeBuilder<js_ScreenAutoRotation>& t);
};
