// TrueType fonts: any bytes are refused by the font check with a reason, or both readers (our 3D
// text's stb_truetype and ImGui's copy of it) build their glyph atlases from them safely.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/Assets.h"
#include "platform/render/Font.h"
#include "platform/render/TrueType.h"
#include "platform/core/Codec.h"
#include "platform/core/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    if (pf::Status s = pf::render::checkTrueType(bytes); !s) {
        pf::fuzz::checkErrorLine(s.error());
        return 0;
    }
    // Our reader, through the font loader as the game uses it.
    static const std::string dir = pf::fuzz::scratch() + "/ttf";
    pf::fuzz::writeBytes(dir + "/fonts/fuzz.ttf", data, size);
    pf::content::setRoots({dir});
    pf::render::clearFontCache();
    auto font = pf::Asset<pf::Font>::byName("fonts/fuzz.ttf");
    if (!font) pf::fuzz::checkErrorLine(font.error());
    pf::render::clearFontCache();
    // ImGui's reader, over the GUI's glyph ranges.
    static const ImWchar ranges[] = {0x20, 0x24F, 0x370, 0x3FF, 0x400, 0x52F, 0x2010, 0x205E, 0x20AC, 0x20AC, 0};
    ImFontAtlas atlas;
    void* copy = IM_ALLOC(size);
    std::memcpy(copy, data, size);
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = true;
    atlas.AddFontFromMemoryTTF(copy, static_cast<int>(size), 64.0f, &cfg, ranges);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    return 0;
}
