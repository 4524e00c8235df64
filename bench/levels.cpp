// Wall time to replay each shipped level's winning script headless, and how many times faster
// than real time that is (counter "x_realtime"; the target is 50 or more).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace {

// The frame after the script's last action plus six seconds for the pieces and the judge.
int framesFor(const std::string& script) {
    std::ifstream in(script);
    std::string line;
    int last = 0;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("frame") && j["frame"].is_number_integer()) last = std::max(last, j["frame"].get<int>());
    }
    return last + 360;
}

void BM_ReplayWinningScript(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    char name[64];
    std::snprintf(name, sizeof name, "/tests/levels/level%02d_win.jsonl", scene + 1);
    const std::string script = std::string(PF_SOURCE_DIR) + name;
    const int frames = framesFor(script);
    // A folder of our own (mkdtemp), so runs of other users never meet; removed at the end.
    std::string base = (std::filesystem::temp_directory_path() / "pf-bench-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string dir = base + "/data";
    pf::log::setQuiet(true);
    double wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/settings.json") << R"({"T1": " ", "T2": " "})";
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        int status = pf::app::run({"--headless", "--data-dir", dir, "--scene", std::to_string(scene), "--input", script,
                                   "--frames", std::to_string(frames)});
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 0) state.SkipWithError("the run failed");
        state.PauseTiming();
        pf::Engine::get().reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(base);
    const double game = frames / 60.0;
    state.counters["game_s"] = game;
    state.counters["x_realtime"] = game * static_cast<double>(state.iterations()) / wall;
}
// Every level in the build list, so a new level is measured without touching this file.
void everyShippedLevel(benchmark::internal::Benchmark* b) {
    std::ifstream in(std::string(PF_SOURCE_DIR) + "/content/build.json");
    auto doc = nlohmann::json::parse(in, nullptr, false);
    const int count = doc.is_object() && doc.contains("scenes") && doc["scenes"].is_array()
                          ? static_cast<int>(doc["scenes"].size())
                          : 0;
    for (int i = 0; i < count; ++i) b->Arg(i);
}
BENCHMARK(BM_ReplayWinningScript)->Apply(everyShippedLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
