// The size of the drawing surface in pixels. The window sets it (and every resize); headless runs
// keep the configured --size, so camera maths and GUI layout work without a window. The class
// lives with the orientation in the display facility.
#pragma once
#include "platform/display/Display.h"
