// Per-frame dispatch, side by side with a plain virtual-call loop over the same components.
//
// BM_FrameDispatch: one component type with an empty per-frame hook, in allocation order
//   (10,000 and 100,000 components).
// BM_FrameDispatchMixed: three component types in shuffled order, each hook doing real work on
//   its object's transform (move, turn, pulse the scale), 10,000 and 100,000 components.
// BM_PlainLoop / BM_PlainLoopMixed: the same objects, the same hooks, called by a loop over a
//   vector of pointers in the world's order, without the world. Dispatch should stay within 1.5x
//   (one type) and 1.2x (mixed types) of its loop at 100,000 components.
// Every figure is nanoseconds per component per frame; each runs 12 times, reporting the median
// and the worst run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

namespace {

class Ticker : public eng::Component {
public:
    std::uint64_t ticks = 0;
    void onFrame() override { ++ticks; }
};

// Three hooks that touch their object the way game code does.
class Mover : public eng::Component {
public:
    eng::Vec3 velocity{1.0f, 0.5f, -0.25f};
    void onFrame() override {
        eng::SceneObject* o = object();
        o->setLocalPosition(o->localPosition() + velocity * eng::time::delta());
    }
};

class Spinner : public eng::Component {
public:
    eng::Quat turn = eng::angleAxis(0.5f, eng::Vec3(0, 1, 0));
    void onFrame() override {
        eng::SceneObject* o = object();
        o->setLocalRotation(o->localRotation() * turn);
    }
};

class Pulse : public eng::Component {
public:
    float phase = 0.0f;
    void onFrame() override {
        phase += eng::time::delta() * 3.0f;
        if (phase > 6.2831853f) phase -= 6.2831853f;
        const float s = 1.0f + 0.1f * phase;
        object()->setLocalScale(eng::Vec3(s));
    }
};

constexpr float kFrame = 1.0f / 60.0f;

// A world of `n` root objects with one component each; `mixed` picks the type at random, so the
// world's list holds the three kinds in shuffled order.
struct Scene {
    eng::World world;
    std::vector<eng::Component*> order;  // the world's dispatch order
    Scene(int n, bool mixed) {
        eng::log().setConsoleEnabled(false);
        eng::timeState() = eng::TimeState{};
        std::mt19937 rng(7);
        order.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            eng::SceneObject* o = world.createObject("c");
            eng::Component* c = nullptr;
            switch (mixed ? rng() % 3 : 3) {
                case 0: c = o->addComponent<Mover>(); break;
                case 1: c = o->addComponent<Spinner>(); break;
                case 2: c = o->addComponent<Pulse>(); break;
                default: c = o->addComponent<Ticker>(); break;
            }
            order.push_back(c);
        }
        world.frame(kFrame);  // start them
    }
};

void perComponent(benchmark::State& state, int n) {
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void dispatch(benchmark::State& state, bool mixed) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n, mixed);
    for (auto _ : state) scene.world.frame(kFrame);
    benchmark::DoNotOptimize(scene.order.front());
    perComponent(state, n);
}

void plainLoop(benchmark::State& state, bool mixed) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n, mixed);
    eng::timeState().delta = kFrame;
    for (auto _ : state) {
        for (eng::Component* c : scene.order) c->onFrame();
        benchmark::ClobberMemory();
    }
    perComponent(state, n);
}

void BM_FrameDispatch(benchmark::State& state) { dispatch(state, false); }
void BM_PlainLoop(benchmark::State& state) { plainLoop(state, false); }
void BM_FrameDispatchMixed(benchmark::State& state) { dispatch(state, true); }
void BM_PlainLoopMixed(benchmark::State& state) { plainLoop(state, true); }

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

#define DISPATCH_BENCH(fn)                                                                    \
    BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(12)-> \
        ComputeStatistics("max", worst)->ReportAggregatesOnly(true)
DISPATCH_BENCH(BM_FrameDispatch);
DISPATCH_BENCH(BM_PlainLoop);
DISPATCH_BENCH(BM_FrameDispatchMixed);
DISPATCH_BENCH(BM_PlainLoopMixed);
BENCHMARK_MAIN();
