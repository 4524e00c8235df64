// The frame counter: a screen text near the top-right corner showing the mean of the per-frame
// rates over each updateInterval seconds of game time. It shows the real frame rate also in slow
// motion (then it refreshes less often in real time). Does nothing on an object without a
// ScreenText.
#pragma once
#include "platform/core/Registry.h"

class js_FPS : public pf::Behaviour {
public:
    float updateInterval = 0.5f;  // seconds of game time per refresh
    float accum = 0.0f;           // sum of the per-frame rates in this interval
    int frames = 0;               // frames in this interval
    float timeleft = 0.0f;        // seconds left in this interval

    void onStart() override;
    void onUpdate() override;

    static void reflect(pf::TypeBuilder<js_FPS>& t);
};
