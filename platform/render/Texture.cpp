#include "platform/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Scene.h"
#include "platform/render/Assets.h"

namespace pf::render {
namespace {

std::map<std::string, std::shared_ptr<Texture>>& cache() {
    static std::map<std::string, std::shared_ptr<Texture>> c;
    return c;
}

std::shared_ptr<Texture> procedural(const std::string& name) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    const int n = name == "@white" ? 4 : 64;
    t->width = t->height = n;
    t->mipmaps = name == "@grid";
    t->rgba.assign(static_cast<std::size_t>(n * n * 4), 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            std::uint8_t* p = &t->rgba[static_cast<std::size_t>((y * n + x) * 4)];
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
            const float r = std::sqrt(u * u + v * v);
            if (name == "@blob") {
                // A dark core out to 0.4 of the radius, then a smooth fade to nothing at the rim:
                // a blob half hidden under its piece still shows a clear dark ring.
                const float a = std::clamp((1.0f - r) / 0.6f, 0.0f, 1.0f);
                p[0] = p[1] = p[2] = 0;
                p[3] = static_cast<std::uint8_t>(255.0f * a * a * (3.0f - 2.0f * a) * 0.9f);
            } else if (name == "@spark") {
                const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                p[3] = static_cast<std::uint8_t>(255.0f * a * a);
            } else if (name == "@grid") {
                // Lines on the cell border: tiled once per world unit they fall on integer points.
                const int d = std::min({x, y, n - 1 - x, n - 1 - y});
                p[3] = d < 2 ? 255 : 0;
                t->repeat = true;
            }
        }
    return t;
}

}  // namespace

constexpr int kMaxSide = 8192;
constexpr long long kMaxPixels = 16LL << 20;

Result<std::shared_ptr<Texture>> loadTexture(const std::string& name) {
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name == "@white" || name == "@blob" || name == "@spark" || name == "@grid") {
        t = procedural(name);
    } else {
        if (!name.empty() && name[0] == '@')
            return Error{"texture " + quote(name) + ": expected @white, @blob, @spark or @grid"};
        const std::string path = content::resolve(name);
        if (path.empty()) return Error{"texture " + quote(name) + ": no such file in the content folders"};
        int w = 0, h = 0, comp = 0;
        // The header first: a damaged one may claim gigabytes of pixels.
        if (!stbi_info(path.c_str(), &w, &h, &comp))
            return Error{path + ": not a readable image (" + quote(stbi_failure_reason()) + ")"};
        if (w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels)
            return Error{path + ": " + std::to_string(w) + " x " + std::to_string(h) +
                         " pixels, expected at most 8192 on a side and 16 million in all"};
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &comp, 4);
        if (!data) return Error{path + ": not a readable image (" + quote(stbi_failure_reason()) + ")"};
        t = std::make_shared<Texture>();
        t->name = name;
        t->width = w;
        t->height = h;
        t->rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        stbi_image_free(data);
    }
    cache()[name] = t;
    return t;
}

void clearTextureCache() {
    // GPU names die with the context; a fresh run re-uploads.
    cache().clear();
}

}  // namespace pf::render
