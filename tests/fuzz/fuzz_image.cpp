// PNG images (textures, image-font atlases, GUI backgrounds): any bytes load as a texture of the
// size they claim, within the limits, or fail with one line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Scene.h"
#include "platform/render/Assets.h"
#include "platform/render/Texture.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = pf::fuzz::scratch() + "/png";
    pf::fuzz::writeBytes(dir + "/fuzz.png", data, size);
    pf::content::setRoots({dir});
    pf::render::clearTextureCache();
    auto t = pf::render::loadTexture("fuzz.png");
    if (!t) {
        pf::fuzz::checkErrorLine(t.error());
        return 0;
    }
    const auto& tex = *t.value();
    if (tex.width <= 0 || tex.height <= 0 ||
        tex.rgba.size() != static_cast<std::size_t>(tex.width) * static_cast<std::size_t>(tex.height) * 4)
        __builtin_trap();
    pf::render::clearTextureCache();
    return 0;
}
