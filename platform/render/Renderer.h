// The render facility: the window and its GL context, drawing of the 3D frame, screen UI and
// particles, and screenshots. Only its .cpp files include SDL and GL.
// Headless runs open no window unless a screenshot is asked for; then the frame is drawn into an
// off-screen GL context (SDL offscreen/EGL driver, or the X display of xvfb-run).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf::render {

// True when a GL context exists (a window, or an off-screen surface for screenshots).
bool hasContext();
// The SDL window (SDL_Window*) for the GUI back end; nullptr without one.
void* sdlWindow();
// The GL context (SDL_GLContext) for the GUI back end; nullptr without one.
void* glContext();

// Reads the current frame's pixels (RGBA, top row first). Empty without a context.
std::vector<std::uint8_t> readPixels(int& width, int& height);
// Writes the current frame to a PNG now.
Status writeScreenshot(const std::string& path);

// Hook for the GUI facility: runs after the 3D frame and the screen UI, before the swap.
void setOverlayDraw(std::function<void()> draw);

// SDL events the render facility did not consume (window, quit and input are consumed here);
// the GUI back end may listen to them too.
void setEventListener(std::function<void(const void* sdlEvent)> listener);

// Frame statistics of the last drawn frame.
struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    double cpuMs = 0.0;
};
FrameStats lastFrameStats();
// Draws the current state now into the current target and waits until the GPU is done
// (benchmarks). Returns the stats of that frame; nothing happens without a context.
FrameStats drawFrameNow();

}  // namespace pf::render
