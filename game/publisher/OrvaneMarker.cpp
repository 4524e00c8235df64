#include "game/publisher/OrvaneMarker.h"

#include "platform/bridge/Bridge.h"
#include "platform/core/Object.h"
#include "platform/log/Log.h"

PF_REGISTER(OrvaneMarker);

void OrvaneMarker::reflect(pf::TypeBuilder<OrvaneMarker>&) {}

// No guard against a second run: every marker that starts sends the mark again.
void OrvaneMarker::onStart() {
    // Its object is kept across loads only so that a launch that jumps past scene 0 still sends
    // the mark; once started it goes with its scene, or each reload of scene 0 would add one.
    object().releasePersistent();
    namespace bridge = pf::bridge;
    const bridge::JavaClass player = bridge::findClass(orvane::kPlayerClass);
    if (!player) {
        pf::log::error("OrvaneMarker:: couldnt not find GameActivity class");
        return;
    }
    const bridge::JavaObject activity =
        bridge::getStaticObjectField(player, orvane::kActivityField, orvane::kActivityType);
    if (!activity) {
        pf::log::error("OrvaneMarker:: couldnt not find currentActivityObject");
        return;
    }
    const bridge::JavaClass marker = bridge::findClass(orvane::kMarkerClass);
    if (!marker) {
        pf::log::error("OrvaneMarker:: couldnt not find OrvaneMarker class");
        return;
    }
    bridge::callStaticMethod(marker, orvane::kMarkMethod, {activity});
}
