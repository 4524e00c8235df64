// A stand-in component for the demo scene: counts ticks in game time, broadcasts "Tick" to its
// children and stores the count in the settings.
#pragma once
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class DemoTicker : public pf::Behaviour {
public:
    float interval = 0.5f;
    int ticks = 0;
    int received = 0;

    void onCreate() override;
    void Tick();
    static void reflect(pf::TypeBuilder<DemoTicker>& t);

private:
    pf::Routine T();
};
