// The one argument every asset generator takes: the folder it writes into, made when missing.
#pragma once
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pf::assetgen {

// 0 once `dir` is ready; otherwise the exit status, after one line on stderr.
inline int prepareOutDir(int argc, char** argv, const char* tool, std::filesystem::path& dir) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", tool);
        return 2;
    }
    dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s: cannot create directory: %s\n", tool, dir.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace pf::assetgen
