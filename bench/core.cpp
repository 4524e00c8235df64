// Engine core costs: loading a scene of 500 objects with 3 components each, and one frame with
// 1000 components whose handlers do nothing.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace {

// The two handlers are empty, so a frame over these components costs only the engine's own work.
// The four fields, each of a different type, give the loader values to convert.
class BenchIdle : public pf::Behaviour {
public:
    float speed = 1.0f;
    int count = 0;
    std::string label;
    glm::vec3 offset{0.0f};
    void onUpdate() override {}
    void onLateUpdate() override {}
    static void reflect(pf::TypeBuilder<BenchIdle>& t) {
        t.field("speed", &BenchIdle::speed)
            .field("count", &BenchIdle::count)
            .field("label", &BenchIdle::label)
            .field("offset", &BenchIdle::offset);
    }
};
PF_REGISTER(BenchIdle);

// Resets the engine before setting it up again, since both benchmarks run in one process and share
// the one engine.
void freshEngine() {
    pf::log::setQuiet(true);
    pf::Engine::get().reset();
    pf::EngineConfig cfg;
    cfg.headless = true;
    cfg.contentDir = PF_SOURCE_DIR "/content";
    pf::Settings::get().openMemory();
    pf::Engine::get().init(cfg);
}

// Roots of ten objects each (a root and nine children), like a level's furniture.
nlohmann::json sceneDoc(int objects, int componentsEach) {
    nlohmann::json roots = nlohmann::json::array();
    // Objects are numbered in tens and r * 10 is the root's own number: 25 objects give roots 0,
    // 10 and 20.
    for (int r = 0; r * 10 < objects; ++r) {
        auto make = [&](int i) {
            nlohmann::json comps = nlohmann::json::array();
            for (int c = 0; c < componentsEach; ++c)
                comps.push_back({{"type", "BenchIdle"},
                                 {"fields", {{"speed", 0.5 * c}, {"count", i}, {"label", "piece"}, {"offset", {1, 2, 3}}}}});
            return nlohmann::json{{"name", "o" + std::to_string(i)},
                                  {"tag", "Checker_black"},
                                  {"position", {i % 7, 0.6, i % 5}},
                                  {"rotation", {0, 90, 0}},
                                  {"components", comps}};
        };
        nlohmann::json root = make(r * 10);
        root["children"] = nlohmann::json::array();
        // The second test cuts the last root short when the count is no multiple of ten: of 25
        // objects, root 20 gets children 21 to 24.
        for (int k = 1; k < 10 && r * 10 + k < objects; ++k) root["children"].push_back(make(r * 10 + k));
        roots.push_back(root);
    }
    return {{"objects", roots}};
}

// The document is built once, outside the loop. An iteration times building and waking the
// objects; clearing the world is left out of the time, but without it the objects would pile up
// from one iteration to the next.
void BM_SceneLoad500x3(benchmark::State& state) {
    freshEngine();
    const nlohmann::json doc = sceneDoc(500, 3);
    for (auto _ : state) {
        auto made = pf::buildObjects(doc, "bench.json");
        if (!made) state.SkipWithError(made.error().c_str());
        pf::world().awaken(made.value());
        state.PauseTiming();
        pf::world().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneLoad500x3)->Unit(benchmark::kMillisecond);

// 250 objects of 4 components make the 1000. They stay loaded for the whole loop, so one iteration
// is one frame.
void BM_Frame1000Components(benchmark::State& state) {
    freshEngine();
    auto made = pf::buildObjects(sceneDoc(250, 4), "bench.json");
    if (!made) state.SkipWithError(made.error().c_str());
    pf::world().awaken(made.value());
    pf::Engine::get().frame(1.0f / 60.0f);  // onStart out of the way
    for (auto _ : state) pf::Engine::get().frame(1.0f / 60.0f);
    pf::Engine::get().reset();
}
BENCHMARK(BM_Frame1000Components)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
