// gen_iconfont OUTDIR: writes icons.ttf, the TrueType font whose letters are the HUD's icons (see
// IconGlyphs.h), for the GUI and the 3D texts alike.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "IconGlyphs.h"
#include "OutDir.h"

int main(int argc, char** argv) {
    std::filesystem::path dir;
    if (const int status = pf::assetgen::prepareOutDir(argc, argv, "gen_iconfont", dir)) return status;
    try {
        const auto bytes = pf::assetgen::writeTrueType(pf::assetgen::kIconFontMetrics, pf::assetgen::iconFontGlyphs());
        const auto path = dir / "icons.ttf";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "gen_iconfont: %s: cannot write\n", path.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_iconfont: %s\n", e.what());
        return 1;
    }
    return 0;
}
