// Every program the renderer links, in desktop GLSL 3.30 core (what the game compiles) and in
// GLSL ES 3.00 (what a GLES back end will compile), compiled and linked by Khronos' reference
// compiler, so the Android renderer starts from shaders known to build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/render/Shaders.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

namespace shaders = render::shaders;

std::string validate(const std::string& vert, const std::string& frag, int& status) {
    std::string out;
    FILE* p = ::popen(("glslangValidator -l '" + vert + "' '" + frag + "' 2>&1").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST(RenderShaders, EveryProgramCompilesAndLinksForDesktopGlAndGlEs) {
    const struct {
        const char* name;
        shaders::Profile profile;
        const char* version;
    } profiles[] = {{"desktop", shaders::Profile::Desktop, "#version 330 core\n"},
                    {"es", shaders::Profile::Es, "#version 300 es\n"}};
    const std::string dir = tempDir();
    const auto programs = shaders::all();
    ASSERT_EQ(programs.size(), 2u + shaders::kInstancedVariantCount);
    for (const auto& profile : profiles) {
        for (const shaders::Source& program : programs) {
            SCOPED_TRACE(program.name + " " + profile.name);
            const std::string base = dir + "/" + program.name + "_" + profile.name;
            const std::string vert = shaders::forProfile(profile.profile, shaders::Stage::Vertex, program.vertex);
            const std::string frag = shaders::forProfile(profile.profile, shaders::Stage::Fragment, program.fragment);
            EXPECT_EQ(vert.rfind(profile.version, 0), 0u);
            EXPECT_EQ(frag.rfind(profile.version, 0), 0u);
            writeFile(base + ".vert", vert);
            writeFile(base + ".frag", frag);
            int status = -1;
            const std::string out = validate(base + ".vert", base + ".frag", status);
            EXPECT_EQ(status, 0) << out << "\n--- vertex\n" << vert << "\n--- fragment\n" << frag;
        }
    }
}

}  // namespace
}  // namespace pf::test
