// Pieces far from the camera draw a coarser mesh, and many of one look go out as one draw: the
// triangles and draws of a frame for a table of small scenes.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "support/TestWorld.h"

namespace pf {
namespace {

class RenderDetail : public test::TestWorld {
protected:
    void SetUp() override {
        // A screenshot path gives a headless engine its off-screen GL context; no frame here
        // is the last one, so nothing is written.
        config.screenshot = test::tempDir() + "/never.png";
        TestWorld::SetUp();
    }
};

// n pieces of a shape side by side at distance z in front of the camera (fov 50, 1280 × 720).
std::string row(const std::string& shape, int n, float z, const std::string& scale = "[0.84, 0.4, 0.84]") {
    std::string objs = R"({"name": "cam", "tag": "MainCamera", "camera": {"fov": 50}})";
    for (int i = 0; i < n; ++i)
        objs += R"(, {"name": "p)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i - n / 2) + ", 0, " +
                std::to_string(z) + R"(], "scale": )" + scale + R"(, "mesh": {"shape": ")" + shape + R"("}})";
    return R"({"objects": [)" + objs + "]}";
}

// A scene of the camera and the given objects.
std::string sceneOf(const std::string& objects) {
    return R"({"objects": [{"name": "cam", "tag": "MainCamera", "camera": {"fov": 50}}, )" + objects + "]}";
}

// A quad of a material at x, z, facing the camera.
std::string quadAt(const std::string& name, const std::string& material, float x, float z) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
           R"(], "mesh": {"shape": "quad", "material": "materials/)" + material + R"(.json"}})";
}

TEST_F(RenderDetail, FarPiecesDrawCoarseAndManyGoOutInOneDraw) {
    if (!render::hasContext()) GTEST_SKIP() << "no GL context on this machine";
    struct Case {
        const char* what;
        std::string scene;
        int triangles, drawCalls;
    } cases[] = {
        // A piece 0.84 wide covers about 32 pixels across its half at 10 units: the full mesh.
        {"near cylinder", row("cylinder", 1, 10), 128, 1},
        {"far cylinder", row("cylinder", 1, 60), 48, 1},
        {"near sphere", row("sphere", 1, 10), 576, 1},
        {"far sphere", row("sphere", 1, 60), 192, 1},
        // Twelve far cylinders: one merged draw of every coarse triangle.
        {"far row", row("cylinder", 12, 60), 12 * 48, 1},
        {"near row of three", row("cylinder", 3, 10), 3 * 128, 1},
        // A box flattened to a sheet (a blob shadow) draws its top face; a thin but solid one all.
        {"box", row("box", 1, 10), 12, 1},
        {"sheet", row("box", 1, 10, "[1.1, 0.002, 1.1]"), 2, 1},
        {"thin slab", row("box", 1, 10, "[1.1, 0.05, 1.1]"), 12, 1},
        // Small meshes of one look, one of each: one merged draw.
        {"box and cylinder", sceneOf(R"({"name": "b", "position": [-1, 0, 10], "mesh": {"shape": "box"}},
                                        {"name": "c", "position": [1, 0, 10], "mesh": {"shape": "cylinder"}})"),
         12 + 128, 1},
        // Transparent quads back to front: shadow, crosshair, shadow. The crosshair beside them
        // covers neither, so the shadows share a draw; in front of the far one it keeps them apart.
        {"transparent looks side by side",
         sceneOf(quadAt("s1", "shadow", -3, 12) + ", " + quadAt("x", "crosshair", 3, 11) + ", " +
                 quadAt("s2", "shadow", -3, 10)),
         6, 2},
        {"transparent looks over each other",
         sceneOf(quadAt("s1", "shadow", -3, 12) + ", " + quadAt("x", "crosshair", -3, 11) + ", " +
                 quadAt("s2", "shadow", -3, 10)),
         6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().clear();
        load(c.scene);
        frames(1);
        const render::FrameStats s = render::drawFrameNow();
        EXPECT_EQ(s.triangles, c.triangles);
        EXPECT_EQ(s.drawCalls, c.drawCalls);
    }
}

}  // namespace
}  // namespace pf
