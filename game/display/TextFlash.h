// Blinks the screen text on its own object: shown for Delay seconds of game time, hidden for as
// long.
#pragma once
#include "platform/core/Registry.h"

class TextFlash : public pf::Behaviour {
public:
    float Delay = 0.0f;  // seconds shown, and seconds hidden
    float timer = 0.0f;  // seconds since the last switch

    void onUpdate() override;

    static void reflect(pf::TypeBuilder<TextFlash>& t);
};
