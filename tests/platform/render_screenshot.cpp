// The drawn frame of a small board scene compared with its stored reference picture.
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

TEST(RenderScreenshot, BoardSceneMatchesTheReference) {
    const std::string out = test::tempDir() + "/board.png";
    auto r = test::runGame({"--headless", "--content", test::fixture("render"), "--frames", "3", "--size", "640x360",
                            "--screenshot", out},
                           false);
    if (r.status == 2 && r.output.find("GL context") != std::string::npos) GTEST_SKIP() << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    const Image got = readPng(out);
    const Image want = readPng(std::string(PF_SOURCE_DIR) + "/tests/screenshots/render_board.png");
    ASSERT_EQ(got.w, 640);
    ASSERT_EQ(got.h, 360);
    ASSERT_EQ(want.w, got.w);
    ASSERT_EQ(want.h, got.h);
    // Tolerance for driver rounding: small mean error, few pixels far off.
    double sum = 0;
    int far = 0;
    for (std::size_t i = 0; i < got.px.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(got.px[i + c]) - static_cast<int>(want.px[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 48) ++far;
    }
    const double pixels = static_cast<double>(got.w) * got.h;
    EXPECT_LT(sum / (pixels * 3), 2.0) << "mean channel difference";
    EXPECT_LT(far, static_cast<int>(pixels * 0.005)) << "pixels far from the reference";
}

TEST(RenderScreenshot, HeadlessRunWithoutScreenshotOpensNoWindow) {
    // No display and no off-screen driver: a plain headless run must still work.
    auto r = test::runGame({"--headless", "--content", test::fixture("render"), "--frames", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.dump["camera"]["fov"], 50);
    EXPECT_NEAR(r.dump["camera"]["aspect"].get<double>(), 1280.0 / 720.0, 1e-4);
}

}  // namespace
}  // namespace pf
