// An RGBA8 (or alpha-only) image in memory, uploaded to the GPU on first draw. Loaded by content name (PNG through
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
    std::vector<std::uint8_t> rgba;  // width × height × channels, top row first
    // 4: RGBA; 1: alpha only (font atlases), drawn as white with that alpha.
    int channels = 4;
    // The pixels leave memory once they are on the GPU (nothing reads them back).
    bool freeAfterUpload = false;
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
