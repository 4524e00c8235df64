// GPU buffers of meshes go back to the driver with their mesh: a text that changes every frame
// (a counter, a timer) must not pile up buffers of glyphs nobody draws any more.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/GlDraw.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "support/TestWorld.h"

namespace pf {
namespace {

class RenderGpuBuffers : public test::TestWorld {
protected:
    void SetUp() override {
        // A screenshot path gives a headless engine its off-screen GL context; no frame here
        // is the last one, so nothing is written.
        config.screenshot = test::tempDir() + "/never.png";
        TestWorld::SetUp();
    }
};

TEST_F(RenderGpuBuffers, AChangingTextKeepsTheNumberOfMeshBuffers) {
    if (!render::hasContext()) GTEST_SKIP() << "no GL context on this machine";
    load(R"({"objects": [
        {"name": "cam", "tag": "MainCamera", "position": [0, 0, -10], "camera": {"fov": 50}},
        {"name": "board", "mesh": {"shape": "box"}},
        {"name": "counter", "position": [0, 2, 0], "text": {"text": "0", "size": 1}}]})");
    frames(1);
    render::drawFrameNow();
    const int settled = render::gl::liveMeshes();
    ASSERT_GT(settled, 0) << "the frame uploaded its meshes";
    TextMesh* text = world().find("counter")->get<TextMesh>();
    ASSERT_NE(text, nullptr);
    for (int i = 1; i <= 300; ++i) {
        text->setText(std::to_string(i * 7919));
        frames(1);
        render::drawFrameNow();
    }
    EXPECT_EQ(render::gl::liveMeshes(), settled);
}

}  // namespace
}  // namespace pf
