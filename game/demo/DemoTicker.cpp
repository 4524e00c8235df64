/*
 * A ticker without a parent runs the endless loop, while one that has a parent only counts the
 * ticks it receives.
 */
#include "game/demo/DemoTicker.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/settings/Settings.h"

PF_REGISTER(DemoTicker);

namespace {
// Declares the key during static initialisation, ahead of the setInt in T.
const bool kKeys = pf::Settings::declare("DemoTicks", pf::Settings::Kind::Int);
}

void DemoTicker::reflect(pf::TypeBuilder<DemoTicker>& t) {
    t.field("interval", &DemoTicker::interval).field("ticks", &DemoTicker::ticks).field("received", &DemoTicker::received);
    t.message("Tick", &DemoTicker::Tick);
}

void DemoTicker::onCreate() {
    if (!object().parent()) T();
}

void DemoTicker::Tick() { ++received; }

pf::Routine DemoTicker::T() {
    for (;;) {
        // The wait comes first: with interval 0.5 the first tick falls at 0.5 s, not at 0.
        co_await pf::waitSeconds(interval);
        ++ticks;
        pf::world().broadcast(object(), "Tick");
        pf::Settings::get().setInt("DemoTicks", ticks);
    }
}
