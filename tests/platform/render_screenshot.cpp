// The drawn frame of a small board scene compared with its stored reference picture.
#include <gtest/gtest.h>

#include "tests/support/Png.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

using test::Image;
using test::readPng;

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
    const test::PixelDiff diff = test::comparePixels(got, want, 48);
    const double pixels = static_cast<double>(got.w) * got.h;
    EXPECT_LT(diff.meanChannel, 2.0) << "mean channel difference";
    EXPECT_LT(diff.far, static_cast<int>(pixels * 0.005)) << "pixels far from the reference";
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
