// Memory of a long session: level 1 lost and reloaded in a loop, headless, for one minute and
// for ten minutes of game time. Each run is a child process of its own; "growth_kB" is how much
// more the ten-minute run's peak resident memory is than the one-minute run's, that is what the
// nine minutes between them added (the target is under 1024 kB). "reloads" counts the loads of
// the longer run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Driver.h"

namespace {

constexpr int kFramesPerSecond = 60;
// The defeat sequence reloads the level 1.25 s after the call; the next call comes a little
// after the new level has settled.
constexpr int kFramesPerRound = 4 * kFramesPerSecond;

// Peak resident kB of the game run in a child, or -1 when it failed.
long peakKb(const std::string& base, int minutes) {
    const std::string data = base + "/data-" + std::to_string(minutes);
    std::filesystem::create_directories(data);
    // The tutorials are seen: nothing stands between one round and the next.
    std::ofstream(data + "/settings.json") << R"({"T1": " ", "T2": " "})";
    const int frames = minutes * 60 * kFramesPerSecond;
    const std::string script = base + "/loop-" + std::to_string(minutes) + ".jsonl";
    {
        std::ofstream out(script);
        for (int f = kFramesPerRound; f < frames; f += kFramesPerRound)
            out << R"({"frame": )" << f << R"(, "send": "uiBombs:js_uiBomb.CallLoss"})" << '\n';
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        const int status = pf::app::run({"--headless", "--data-dir", data, "--input", script, "--frames",
                                         std::to_string(frames), "--seed", "3"});
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    struct rusage use {};
    if (pid < 0 || ::wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return use.ru_maxrss;
}

void BM_LevelReloadLoopMemory(benchmark::State& state) {
    std::string base = (std::filesystem::temp_directory_path() / "pf-bench-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    long growth = 0;
    for (auto _ : state) {
        const long shortRun = peakKb(base, 1);
        const long longRun = peakKb(base, 10);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        growth = longRun - shortRun;
        state.counters["peak_1min_kB"] = static_cast<double>(shortRun);
        state.counters["peak_10min_kB"] = static_cast<double>(longRun);
    }
    std::filesystem::remove_all(base);
    state.counters["growth_kB"] = static_cast<double>(growth);
    state.counters["reloads"] = 10.0 * 60 * kFramesPerSecond / kFramesPerRound;
}
BENCHMARK(BM_LevelReloadLoopMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
