// Tells the publisher's Android SDK that the app was run, once before its first frame: the
// running activity is read from our player class and handed to the SDK's marker class. Each
// missing piece ends the attempt with one error line; the game goes on either way.
#pragma once
#include "platform/core/Registry.h"

namespace orvane {
// The Java side the marker relies on. The player class is our Android activity, which keeps the
// running instance in a static field; the marker class comes with the publisher's SDK.
inline constexpr const char* kPlayerClass = "com.piecefall.game.GameActivity";
inline constexpr const char* kActivityField = "currentActivity";
inline constexpr const char* kActivityType = "android.app.Activity";
inline constexpr const char* kMarkerClass = "com.orvane.sdk.OrvaneMarker";
inline constexpr const char* kMarkMethod = "markAppWasRun";
}  // namespace orvane

class OrvaneMarker : public pf::Behaviour {
public:
    void onStart() override;

    static void reflect(pf::TypeBuilder<OrvaneMarker>& t);
};
