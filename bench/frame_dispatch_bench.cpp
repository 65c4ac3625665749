// Per-frame dispatch: 10,000 components with a per-frame hook, one frame at a time.
// Reports nanoseconds per component per frame (target: at most 20).
#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/World.h"

namespace {

class Ticker : public eng::Component {
public:
    std::uint64_t ticks = 0;
    void onFrame() override { ++ticks; }
};

void BM_FrameDispatch(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    eng::World world;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < n; ++i) tickers.push_back(world.createObject("t")->addComponent<Ticker>());
    world.frame(0.0f);  // start them
    for (auto _ : state) world.frame(0.0f);
    benchmark::DoNotOptimize(tickers.front()->ticks);
    const double perFrame = static_cast<double>(n);
    state.counters["ns_per_component_frame"] = benchmark::Counter(
        perFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
