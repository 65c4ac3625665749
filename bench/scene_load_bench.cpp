// Loading the game's first scene (its 80 kB file: the HUD, the menus and the stage gate) with
// the scene manager, as `scene Main` does it: read, parse, check every field against the type
// table, make the objects and run their creation hooks. The time column is one load,
// median and worst of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/Time.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"

namespace {

void BM_SceneLoadMain(benchmark::State& state) {
    eng::timeState() = eng::TimeState{};
    eng::Runtime session(GAME_ASSET_DIR, &registerGameTypes);
    std::string error;
    if (!session.start("Main", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!session.scenes().loadScene("Main", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_SceneLoadMain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
