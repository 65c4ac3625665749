// Parsing an animation controller of many states (10,000 and 100,000 in one layer, each with a
// transition to the next): the parse must stay linear in the states, so the second figure is
// about ten times the first, not a hundred. The time column is one parse, median and worst of the
// repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "animation/Animation.h"

namespace {

std::string controller(int states) {
    std::string text = R"({"layers": [{"name": "Base", "states": [)";
    for (int i = 0; i < states; ++i) text += (i ? "," : "") + std::string(R"({"name": "s)") + std::to_string(i) + "\"}";
    text += R"(], "transitions": [)";
    for (int i = 0; i + 1 < states; ++i)
        text += (i ? "," : "") + std::string(R"({"from": "s)") + std::to_string(i) + R"(", "to": "s)" + std::to_string(i + 1) + "\"}";
    return text + "]}]}";
}

void BM_ParseManyStates(benchmark::State& state) {
    const std::string text = controller(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto c = eng::AnimationController::parse(text, "many.anim", error);
        if (!c) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(c);
    }
}

}  // namespace

BENCHMARK(BM_ParseManyStates)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
