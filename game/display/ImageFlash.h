// Blinks the screen image on its own object: shown for Delay seconds of game time, hidden for
// half of that.
#pragma once
#include "platform/core/Registry.h"

class ImageFlash : public pf::Behaviour {
public:
    float Delay = 0.0f;  // seconds shown; hidden for Delay × 0.5
    float timer = 0.0f;  // seconds since the last switch

    void onUpdate() override;

    static void reflect(pf::TypeBuilder<ImageFlash>& t);
};
