/*
 * Picks the content and assets folders: the share folder found from the executable's own place if
 * it holds content/build.json, else the two compiled-in paths.
 */
#include "app/InstallPaths.h"

#include <SDL.h>

#include <filesystem>

#ifndef PF_DEFAULT_CONTENT
#define PF_DEFAULT_CONTENT "content"
#endif
#ifndef PF_DEFAULT_ASSETS
#define PF_DEFAULT_ASSETS ""
#endif
// The share folder seen from the folder of the installed binary.
#ifndef PF_SHARE_FROM_BIN
#define PF_SHARE_FROM_BIN "../share/piecefall"
#endif

namespace pf::app {

ContentPaths defaultContentPaths() {
    namespace fs = std::filesystem;
    if (char* base = SDL_GetBasePath()) {
        const fs::path share = (fs::path(base) / PF_SHARE_FROM_BIN).lexically_normal();
        SDL_free(base);
        std::error_code ec;
        // With the error_code overload a folder that is absent gives false instead of an
        // exception.
        if (fs::is_regular_file(share / "content" / "build.json", ec))
            return {(share / "content").string(), (share / "assets").string()};
    }
    return {PF_DEFAULT_CONTENT, PF_DEFAULT_ASSETS};
}

}  // namespace pf::app
