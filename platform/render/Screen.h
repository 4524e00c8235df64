// The size of the drawing surface in pixels. The window sets it (and every resize); headless runs
// keep the configured --size, so camera maths and GUI layout work without a window.
#pragma once

namespace pf {

class Screen {
public:
    static int width();
    static int height();
    // Called by the window back end and by tests; also tells Input the height for its y flip.
    static void setSize(int width, int height);
};

}  // namespace pf
