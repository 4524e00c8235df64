// GUI skins: any bytes load as a skin or fail with one line; styles may extend the shipped skins.
#include <cstddef>
#include <cstdint>

#include "platform/gui/Gui.h"
#include "tests/fuzz/FuzzSupport.h"

namespace pf::gui_detail {
void clearSkinCache();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::fuzz::loadAsset<pf::Skin>(data, size, "skins/fuzz.json", {PF_CONTENT}, pf::gui_detail::clearSkinCache);
    return 0;
}
