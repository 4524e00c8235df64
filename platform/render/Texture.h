// An RGBA8 image in memory, uploaded to the GPU on first draw. Loaded by content name (PNG through
// stb_image) or one of the built-in procedural images: "@white", "@blob" (soft round shadow),
// "@grid" (one cell with lines on its border, for tiling), "@spark" (soft round particle).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Codec.h"

namespace pf {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4, top row first
    bool repeat = false;             // tiling (the grid) or clamped (everything else)
    // Smooth images drawn near their own size (blobs, sparks) skip mip levels: plain bilinear
    // filtering costs a software rasteriser far less than trilinear.
    bool mipmaps = true;
    // GPU side, owned by the renderer.
    mutable unsigned glId = 0;
    mutable bool dirty = true;
};

namespace render {
Result<std::shared_ptr<Texture>> loadTexture(const std::string& name);
}

}  // namespace pf
