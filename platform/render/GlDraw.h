// The GL drawing of one frame (private to the render facility): 3D meshes, blob shadows, text
// meshes, particles and the screen UI, with the main camera.
#pragma once

namespace pf::render::gl {

bool initResources();  // after a context exists; false with the GL error logged
void releaseResources();
// Draws the frame into the bound framebuffer of width × height pixels.
void drawFrame(int width, int height);

struct Counters {
    int drawCalls = 0;
    int triangles = 0;
};
Counters& counters();

}  // namespace pf::render::gl
