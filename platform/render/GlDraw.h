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
// Meshes that hold GPU names in the current context.
int liveMeshes();

// Instanced drawing (on by default): renderers that share a mesh, shader and texture go out in one
// draw with their matrices and colours as per-instance attributes. Off draws one mesh at a time
// with per-draw uniforms, as a fallback and as the baseline the render bench compares against.
// PF_RENDER_INSTANCING=0 in the environment turns it off at start.
void setInstancing(bool on);
bool instancing();
// Fills the bound 2D texture with one alpha byte a pixel, sampled as white with that alpha (a
// quarter of RGBA; swizzled per channel, as GL ES 3.0 knows no four-way swizzle). Font atlases
// of the renderer and of the GUI use it.
void uploadAlpha(int width, int height, const void* pixels);

}  // namespace pf::render::gl
