// Orientation test for GUI layouts.
#include "game/display/ScreenOrientationMy.h"

#include <string>

pf::ScreenOrientation ScreenOrientationMy::ScreenOrientation() {
    switch (pf::Screen::orientation()) {
        case pf::ScreenOrientation::LandscapeLeft:
        case pf::ScreenOrientation::LandscapeRight: return pf::ScreenOrientation::LandscapeLeft;
        case pf::ScreenOrientation::Portrait:
        case pf::ScreenOrientation::PortraitUpsideDown: return pf::ScreenOrientation::Portrait;
        default: break;
    }
    // Any other value throws instead of falling back to a layout, and IsLandscape lets the
    // exception through to its caller. The message gives the enum's number, since the value has no
    // printable name here.
    throw std::logic_error("screen orientation " + std::to_string(static_cast<int>(pf::Screen::orientation())) +
                           " is neither landscape nor portrait");
}

PF_REGISTER(ScreenOrientationMy);
