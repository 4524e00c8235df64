// Screen size and orientation, the auto-rotation allow-flags, the device's physical orientation
// and the kind of player.
//
// Contract:
// - Screen::orientation() is the concrete orientation the screen shows now (1 to 4), also while
//   auto-rotation (5) is requested; requestedOrientation() says what was asked for.
// - While auto-rotation is requested, the screen follows the device into every orientation whose
//   allow-flag is on; a fixed orientation stays whatever the device does.
// - On desktop the device is simulated: F8 turns it a quarter turn clockwise and the script
//   action {"device": "portrait" | "portrait-down" | "landscape-left" | "landscape-right"} sets
//   it. When the screen turns between portrait and landscape, the window swaps its width and
//   height (through the resize handler); headless runs just change the size.
#pragma once
#include <functional>

namespace pf {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };
enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

class Screen {
public:
    static int width();
    static int height();

    static ScreenOrientation orientation();
    static ScreenOrientation requestedOrientation();
    // A concrete orientation fixes the screen in it (turning the window when its shape differs);
    // AutoRotation lets it follow the device among the allowed orientations.
    static void setOrientation(ScreenOrientation o);

    static inline bool autorotateToPortrait = true;
    static inline bool autorotateToPortraitUpsideDown = true;
    static inline bool autorotateToLandscapeLeft = true;
    static inline bool autorotateToLandscapeRight = true;

    // The window back end implements size changes that the screen asks for (w, h) and calls
    // setSize after every resize (also from tests); setSize tells Input the height for its y flip.
    static void setResizeHandler(std::function<void(int, int)> handler);
    static void setSize(int width, int height);
};

class Device {
public:
    static DeviceOrientation orientation();
    // Simulated device (desktop, scripts, tests).
    static void setOrientation(DeviceOrientation o);
    // A quarter turn clockwise: portrait → landscape-left → portrait-down → landscape-right.
    static void turn();
};

class Platform {
public:
    static bool isWindowsPhone() { return false; }
    static bool isAndroid() { return false; }
    static bool isDesktop() { return true; }
};

// "landscape-left" for the script and dump names; nullptr for an unknown name.
const char* deviceOrientationName(DeviceOrientation o);
bool parseDeviceOrientation(const char* name, DeviceOrientation& out);

}  // namespace pf
