/*
 * Loads pictures as RGBA bytes through stb_image and measures how far two of them differ, on
 * average and by a count of clearly different pixels.
 */
#include "tests/support/Png.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>

namespace pf::test {

Image readPng(const std::string& path) {
    Image img;
    int comp = 0;
    unsigned char* d = stbi_load(path.c_str(), &img.w, &img.h, &comp, 4);
    if (d) img.px.assign(d, d + static_cast<std::size_t>(img.w * img.h * 4));
    stbi_image_free(d);
    return img;
}

PixelDiff comparePixels(const Image& a, const Image& b, int farAbove) {
    PixelDiff out;
    double sum = 0;
    const std::size_t n = std::min(a.px.size(), b.px.size());
    for (std::size_t i = 0; i + 3 < n; i += 4) {
        int worst = 0;
        // Alpha is left out. Differences of 3, 0 and 9 add 12 to the sum, and with farAbove at 8
        // the pixel counts as far.
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(a.px[i + c]) - static_cast<int>(b.px[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > farAbove) ++out.far;
    }
    const double pixels = static_cast<double>(n / 4);
    out.meanChannel = pixels > 0 ? sum / (pixels * 3) : 0;
    return out;
}

}  // namespace pf::test
