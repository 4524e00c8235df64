// Instanced drawing must paint the same picture as drawing one mesh at a time: per-instance
// matrices and colours, own colours among shared materials, a fade, a mirrored solid (culling),
// balls and blob shadows.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>

#include "tests/support/TestWorld.h"

namespace pf {
namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Image readPng(const std::string& path) {
    Image img;
    int comp = 0;
    unsigned char* d = stbi_load(path.c_str(), &img.w, &img.h, &comp, 4);
    if (d) img.px.assign(d, d + static_cast<std::size_t>(img.w * img.h * 4));
    stbi_image_free(d);
    return img;
}

// Draws the batching fixture with instancing on or off; empty when no GL context exists.
Image shot(bool instanced, std::string& skip) {
    const std::string out = test::tempDir() + "/batch.png";
    ::setenv("PF_RENDER_INSTANCING", instanced ? "1" : "0", 1);
    auto r = test::runGame({"--headless", "--content", test::fixture("render_batch"), "--frames", "2", "--size",
                            "480x270", "--screenshot", out},
                           false);
    ::unsetenv("PF_RENDER_INSTANCING");
    if (r.status == 2 && r.output.find("GL context") != std::string::npos) skip = r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    return readPng(out);
}

TEST(RenderBatching, InstancedFrameMatchesOneDrawPerMesh) {
    std::string skip;
    const Image batched = shot(true, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    const Image single = shot(false, skip);
    ASSERT_EQ(batched.w, 480);
    ASSERT_EQ(batched.h, 270);
    ASSERT_EQ(single.px.size(), batched.px.size());
    // Both paths run the same lighting maths; the grid's antialiasing at face edges may round apart.
    int far = 0;
    double sum = 0;
    for (std::size_t i = 0; i < batched.px.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(batched.px[i + c]) - static_cast<int>(single.px[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 24) ++far;
    }
    const double pixels = 480.0 * 270.0;
    EXPECT_LT(sum / (pixels * 3), 0.5) << "mean channel difference";
    EXPECT_LT(far, static_cast<int>(pixels * 0.002)) << "pixels far apart";
}

}  // namespace
}  // namespace pf
