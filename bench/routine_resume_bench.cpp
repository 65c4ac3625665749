// Resuming 10,000 waiting routines in one frame. Each routine waits one frame at a time, so
// every frame resumes all of them. Reports nanoseconds per resumed routine (target: at most 50).
#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/World.h"

namespace {

class Waiter : public eng::Component {
public:
    std::uint64_t resumes = 0;
    eng::Routine loop() {
        for (;;) {
            co_await eng::nextFrame();
            ++resumes;
        }
    }
};

void BM_RoutineResume(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    eng::World world;
    // 100 objects with 100 routines each: the cost per routine, not per object.
    std::vector<Waiter*> waiters;
    for (int i = 0; i < n / 100; ++i) {
        auto* w = world.createObject("w")->addComponent<Waiter>();
        for (int k = 0; k < 100; ++k) w->startRoutine(w->loop());
        waiters.push_back(w);
    }
    world.frame(0.0f);
    for (auto _ : state) world.frame(0.0f);
    benchmark::DoNotOptimize(waiters.front()->resumes);
    state.counters["ns_per_resumed_routine"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RoutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
