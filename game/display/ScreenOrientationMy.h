// The one landscape-or-portrait test that every GUI layout uses: both landscape orientations
// read as landscape-left, both portrait ones as portrait.
#pragma once
#include <stdexcept>

#include "platform/core/Registry.h"
#include "platform/display/Display.h"

class ScreenOrientationMy : public pf::Behaviour {
public:
    // Throws std::logic_error (invalid operation) for any other reported orientation.
    static pf::ScreenOrientation ScreenOrientation();
    static bool IsLandscape() { return ScreenOrientation() == pf::ScreenOrientation::LandscapeLeft; }

    static void reflect(pf::TypeBuilder<ScreenOrientationMy>&) {}
};
