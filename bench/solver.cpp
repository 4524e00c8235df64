// The level solver over every shipped level, to par with 2 jobs: seconds per level and in all,
// and sequences searched per second per job (counters "searched_per_s_per_job", "par").
// The aim: all levels under 60 s on 2 cores.
#include <benchmark/benchmark.h>

#include "app/Solver.h"
#include "platform/core/Scene.h"

namespace {

void BM_SolveLevel(benchmark::State& state) {
    pf::app::SolveOptions o;
    o.scene = static_cast<int>(state.range(0));
    o.jobs = 2;
    long long searched = 0;
    double seconds = 0.0;
    int par = 0;
    for (auto _ : state) {
        const pf::app::SolveResult r = pf::app::solveScene(o);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        searched += r.searched;
        seconds += r.seconds;
        par = r.par.value_or(0);
    }
    state.counters["par"] = par;
    state.counters["searched_per_s_per_job"] = seconds > 0 ? static_cast<double>(searched) / seconds / o.jobs : 0;
}

}  // namespace

// One round each: a solve is seconds long and deterministic.
BENCHMARK(BM_SolveLevel)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
