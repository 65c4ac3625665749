// The cost of destruction against the size of the world (1,000, 10,000 and 30,000 components,
// one per root object, each with a per-frame hook).
//
// BM_DestroyHundredInAFrame: 100 objects picked at random are marked for destruction during a
//   frame; the figure is the frame's deferred-destruction phase alone (timed from the end-of-frame
//   hook of a module to the end of the frame). It should not grow with the world (at most 0.2 ms).
// BM_Teardown: destroying the whole world; it should grow in proportion to its size.
// Each runs 10 times, reporting the median and the worst run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

namespace {

using Clock = std::chrono::steady_clock;

class Ticker : public eng::Component {
public:
    std::uint64_t ticks = 0;
    void onFrame() override { ++ticks; }
};

// Notes when the end-of-frame phase is over; deferred destruction comes right after it.
class EndOfFrameStamp : public eng::FrameModule {
public:
    Clock::time_point at;
    void onEndOfFrame() override { at = Clock::now(); }
};

std::unique_ptr<eng::World> makeWorld(int n, std::vector<eng::SceneObject*>& objects) {
    auto world = std::make_unique<eng::World>();
    objects.clear();
    for (int i = 0; i < n; ++i) {
        eng::SceneObject* o = world->createObject("c");
        o->addComponent<Ticker>();
        objects.push_back(o);
    }
    world->frame(0.0f);  // start them
    return world;
}

void BM_DestroyHundredInAFrame(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    const int n = static_cast<int>(state.range(0));
    std::vector<eng::SceneObject*> objects;
    auto world = makeWorld(n, objects);
    EndOfFrameStamp stamp;
    world->addModule(&stamp);
    std::mt19937 rng(11);
    for (auto _ : state) {
        // 100 at random positions go; 100 new ones take their place, so the world keeps its size.
        for (int k = 0; k < 100; ++k) {
            const size_t i = rng() % objects.size();
            world->destroy(objects[i]);
            objects[i] = objects.back();
            objects.pop_back();
        }
        world->frame(0.0f);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - stamp.at).count());
        for (int k = 0; k < 100; ++k) {
            eng::SceneObject* o = world->createObject("c");
            o->addComponent<Ticker>();
            objects.push_back(o);
        }
    }
    world->removeModule(&stamp);
}

void BM_Teardown(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    const int n = static_cast<int>(state.range(0));
    std::vector<eng::SceneObject*> objects;
    for (auto _ : state) {
        auto world = makeWorld(n, objects);
        const auto start = Clock::now();
        world.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_DestroyHundredInAFrame)
    ->Arg(1000)->Arg(10000)->Arg(30000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(10)->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK(BM_Teardown)
    ->Arg(1000)->Arg(10000)->Arg(30000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(10)->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
