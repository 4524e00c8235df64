// Image-font tables: any bytes load as a font over the atlas beside them, or fail with one line.
#include <stb_image_write.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/Assets.h"
#include "platform/render/Font.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool atlas = [] {
        // The atlas the tables name by default (fonts/fuzz.png) and by "image".
        std::vector<unsigned char> rgba(16 * 16 * 4, 255);
        const std::string dir = pf::fuzz::scratch() + "/assets/fonts";
        pf::fuzz::writeBytes(dir + "/fuzz.png", nullptr, 0);
        return stbi_write_png((dir + "/fuzz.png").c_str(), 16, 16, 4, rgba.data(), 16 * 4) != 0;
    }();
    if (!atlas) __builtin_trap();
    pf::fuzz::loadAsset<pf::Font>(data, size, "fonts/fuzz.json", {}, pf::render::clearAssetCaches);
    return 0;
}
