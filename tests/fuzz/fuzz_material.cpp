// Materials: any bytes load as a material or fail with one line; textures named resolve against
// the shipped content.
#include <cstddef>
#include <cstdint>

#include "platform/render/Assets.h"
#include "platform/render/Material.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::fuzz::loadAsset<pf::Material>(data, size, "materials/fuzz.json", {PF_CONTENT}, pf::render::clearAssetCaches);
    return 0;
}
