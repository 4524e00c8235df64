// Instanced drawing must paint the same picture as drawing one mesh at a time: per-instance
// matrices and colours, own colours among shared materials, a fade, a mirrored solid (culling),
// balls and blob shadows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Png.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

using test::Image;
using test::readPng;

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
    const test::PixelDiff diff = test::comparePixels(batched, single, 24);
    const double pixels = 480.0 * 270.0;
    EXPECT_LT(diff.meanChannel, 0.5) << "mean channel difference";
    EXPECT_LT(diff.far, static_cast<int>(pixels * 0.002)) << "pixels far apart";
}

}  // namespace
}  // namespace pf
