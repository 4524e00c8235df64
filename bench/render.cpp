// Frame time of the renderer at 1280 × 720 (run it under xvfb-run, or with SDL_VIDEODRIVER=offscreen;
// on these machines that is Mesa's llvmpipe), each frame finished (glFinish) before it is timed:
// - a 60-piece board; counters without a suffix are the instanced path, "_single" ones the
//   one-draw-per-mesh path measured in the same run;
// - 200 and 1000 of the game's own pieces (their templates: mesh, shadow, body) on one board, with
//   the goals (150 and 60 fps) and the ratio of the figure to its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/render/GlDraw.h"
#include "platform/render/Renderer.h"
#include "platform/settings/Settings.h"

namespace {

nlohmann::json sixtyPieces() {
    using nlohmann::json;
    json objs = json::array();
    objs.push_back({{"name", "cam"}, {"tag", "MainCamera"}, {"position", {0, 12, -10}}, {"rotation", {52, 0, 0}},
                    {"camera", {{"fov", 50}}}});
    objs.push_back({{"name", "board"}, {"scale", {12, 1, 7}},
                    {"mesh", {{"shape", "box"}, {"material", "materials/board.json"}}}});
    for (int i = 0; i < 60; ++i) {
        const int x = i % 10 - 5, z = i / 10 - 3;
        objs.push_back({{"name", "piece" + std::to_string(i)},
                        {"position", {x, 0.6, z}},
                        {"scale", {0.8, 0.2, 0.8}},
                        {"mesh", {{"shape", i % 7 == 0 ? "sphere" : "cylinder"},
                                  {"material", i % 2 ? "materials/black.json" : "materials/white.json"},
                                  {"castShadow", true}}}});
    }
    objs.push_back({{"name", "label"}, {"position", {0, 2, 4}}, {"rotation", {52, 0, 0}},
                    {"text", {{"text", "B B B"}, {"size", 0.8}}}});
    objs.push_back({{"name", "hud"}, {"position", {0.5, 0.95, 0}}, {"screenText", {{"text", "Level 12"}}}});
    objs.push_back({{"name", "sparks"}, {"particles", {{"loop", true}, {"rate", 200}, {"lifetime", {1, 1}}}}});
    return {{"objects", objs}};
}

void BM_RenderSixtyPieces(benchmark::State& state) {
    pf::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenshot = "/dev/null";  // asks for a GL context without a visible window
    cfg.contentDir = std::string(PF_SOURCE_DIR) + "/tests/fixtures/render";
    cfg.assetsDir = std::string(PF_SOURCE_DIR) + "/content";
    pf::Engine& e = pf::Engine::get();
    e.reset();
    pf::Settings::get().openMemory();
    e.init(cfg);
    if (!pf::render::hasContext()) {
        state.SkipWithError(("no GL context: " + e.initError()).c_str());
        return;
    }
    auto made = pf::buildObjects(sixtyPieces(), "bench.json");
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    pf::world().awaken(made.value());
    e.frame(1.0f / 60.0f);
    // The instanced path and the one-draw-per-mesh path take turns frame by frame, so that both
    // see the same load on a shared machine and the same scene state.
    namespace gl = pf::render::gl;
    const bool wasInstancing = gl::instancing();
    struct Path {
        bool instanced;
        const char* name;
        std::vector<double> ms;
        int drawCalls = 0;
        double firstMs = 0;
    } paths[2] = {{true, "", {}}, {false, "_single", {}}};
    // The first frame of each path compiles its shaders (llvmpipe compiles per state on first
    // use); it is reported on its own, not mixed into the steady frame times.
    for (Path& p : paths) {
        gl::setInstancing(p.instanced);
        p.firstMs = pf::render::drawFrameNow().cpuMs;
        for (int i = 0; i < 3; ++i) pf::render::drawFrameNow();
    }
    for (auto _ : state) {
        e.frame(1.0f / 60.0f);  // particles and game state move on
        for (Path& p : paths) {
            gl::setInstancing(p.instanced);
            const pf::render::FrameStats s = pf::render::drawFrameNow();
            p.ms.push_back(s.cpuMs);
            p.drawCalls = s.drawCalls;
        }
    }
    gl::setInstancing(wasInstancing);
    for (Path& p : paths) {
        std::sort(p.ms.begin(), p.ms.end());
        const std::string n = p.name;
        state.counters["median_fps" + n] = 1000.0 / p.ms[p.ms.size() / 2];
        state.counters["worst_fps" + n] = 1000.0 / p.ms.back();
        state.counters["draw_calls" + n] = p.drawCalls;
        state.counters["first_frame_ms" + n] = p.firstMs;
    }
    state.counters["speedup"] = paths[1].ms[paths[1].ms.size() / 2] / paths[0].ms[paths[0].ms.size() / 2];
    e.shutdown();
}
BENCHMARK(BM_RenderSixtyPieces)->Unit(benchmark::kMillisecond)->Iterations(300);

nlohmann::json gamePieces(int n) {
    using nlohmann::json;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float k = std::max(1.0f, static_cast<float>(side) / 7.0f);  // the camera backs off to see them all
    json objs = json::array();
    objs.push_back({{"name", "cam"}, {"tag", "MainCamera"}, {"position", {0, 9.5 * k, -7.5 * k}}, {"rotation", {52, 0, 0}},
                    {"camera", {{"fov", 50}}}});
    objs.push_back({{"name", "board"}, {"position", {0, -0.2, 0}}, {"scale", {side + 2, 0.4, side + 2}},
                    {"collider", {{"shape", "box"}}}, {"mesh", {{"shape", "box"}, {"material", "materials/board.json"}}}});
    for (int i = 0; i < n; ++i)
        objs.push_back({{"name", "p" + std::to_string(i)},
                        {"template", i % 2 ? "templates/piece_white.json" : "templates/piece_black.json"},
                        {"position", {i % side - side / 2, 0.6, i / side - side / 2}}});
    return {{"objects", objs}};
}

void BM_RenderGamePieces(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    pf::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenshot = "/dev/null";  // a GL context without a visible window
    cfg.contentDir = std::string(PF_SOURCE_DIR) + "/content";
    cfg.assetsDir = PF_ASSETS_DIR;
    pf::Engine& e = pf::Engine::get();
    e.reset();
    pf::log::setQuiet(true);
    pf::Settings::get().openMemory();
    e.init(cfg);
    if (!pf::render::hasContext()) {
        state.SkipWithError(("no GL context: " + e.initError()).c_str());
        return;
    }
    auto made = pf::buildObjects(gamePieces(n), "bench.json");
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    pf::world().awaken(made.value());
    for (int i = 0; i < 3; ++i) {  // settle, compile shaders
        e.frame(1.0f / 60.0f);
        pf::render::drawFrameNow();
    }
    std::vector<double> ms;
    int drawCalls = 0, triangles = 0;
    for (auto _ : state) {
        e.frame(1.0f / 60.0f);
        const pf::render::FrameStats s = pf::render::drawFrameNow();
        ms.push_back(s.cpuMs);
        drawCalls = s.drawCalls;
        triangles = s.triangles;
    }
    std::sort(ms.begin(), ms.end());
    const double fps = 1000.0 / ms[ms.size() / 2];
    const double goal = n >= 1000 ? 60.0 : 150.0;
    state.counters["median_fps"] = fps;
    state.counters["goal_fps"] = goal;
    state.counters["goal_ratio"] = fps / goal;  // 1 or more meets the goal
    state.counters["draw_calls"] = drawCalls;
    state.counters["triangles"] = triangles;
    e.shutdown();
}
BENCHMARK(BM_RenderGamePieces)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace

BENCHMARK_MAIN();
