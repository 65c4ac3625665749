// Per-frame dispatch, side by side in the same iteration with its limit: a plain virtual-call
// loop over compact objects (placed one after another in one block) doing the same hooks.
//
// BM_Dispatch: one component type with a real hook (pos += vel * dt; life -= dt), in allocation
//   order, 10,000 and 100,000 components. The limit walks its objects in allocation order.
//   Targets: at most 1.2x the limit at 10,000, at most 1.5x at 100,000.
// BM_DispatchShuffled: three component types, each hook working on its own fields, 100,000
//   components; the order of the walk is shuffled against the order of memory: the objects are
//   made inactive in allocation order and switched on in a random order (so the world's hook list
//   runs in that order), and the limit walks its compact objects in the same random order.
//   Target: at most 1.3x the limit.
// Every figure is nanoseconds per component per frame; each runs 12 times, printing the median
// and the worst run, of both sides and of their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// The hooks' bodies, shared by the components and the limit's objects.
struct MoveState {
    eng::Vec3 pos{0.0f};
    eng::Vec3 vel{1.0f, 0.5f, -0.25f};
    float life = 1e9f;
    void tick() {
        const float dt = eng::time::delta();
        pos += vel * dt;
        life -= dt;
    }
};
struct SpinState {
    float angle = 0.0f, rate = 0.5f;
    void tick() {
        angle += rate * eng::time::delta();
        if (angle > 6.2831853f) angle -= 6.2831853f;
    }
};
struct PulseState {
    float phase = 0.0f, scale = 1.0f;
    void tick() {
        phase += eng::time::delta() * 3.0f;
        if (phase > 6.2831853f) phase -= 6.2831853f;
        scale = 1.0f + 0.1f * phase;
    }
};

template <class S>
class Hooked : public eng::Component {
public:
    S s;
    void onFrame() override { s.tick(); }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void tick() = 0;
};
template <class S>
struct Plain : PlainBase {
    S s;
    void tick() override { s.tick(); }
};

// The limit's objects, placed one after another in one block.
class Compact {
public:
    explicit Compact(size_t bytes) : block_(new std::byte[bytes]), end_(block_.get() + bytes) {}
    ~Compact() {
        for (PlainBase* p : all_) p->~PlainBase();
    }
    template <class S>
    PlainBase* make() {
        constexpr size_t align = alignof(Plain<S>);
        next_ = reinterpret_cast<std::byte*>((reinterpret_cast<std::uintptr_t>(next_) + align - 1) & ~(align - 1));
        if (next_ + sizeof(Plain<S>) > end_) throw std::bad_alloc();
        PlainBase* p = new (next_) Plain<S>();
        next_ += sizeof(Plain<S>);
        all_.push_back(p);
        return p;
    }

private:
    std::unique_ptr<std::byte[]> block_;
    std::byte* next_ = block_.get();
    std::byte* end_;
    std::vector<PlainBase*> all_;
};

void run(benchmark::State& state, bool shuffled) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::vector<int> kinds(static_cast<size_t>(n));
    for (int& k : kinds) k = shuffled ? static_cast<int>(rng() % 3) : 0;
    std::vector<size_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), size_t{0});
    if (shuffled) std::shuffle(order.begin(), order.end(), rng);

    eng::World world;
    std::vector<eng::SceneObject*> objects;
    for (int k : kinds) {
        eng::SceneObject* o = world.createObject("c");
        if (shuffled) o->setActive(false);
        switch (k) {
            case 0: o->addComponent<Hooked<MoveState>>(); break;
            case 1: o->addComponent<Hooked<SpinState>>(); break;
            default: o->addComponent<Hooked<PulseState>>(); break;
        }
        objects.push_back(o);
    }
    if (shuffled)
        for (size_t i : order) objects[i]->setActive(true);
    world.frame(kFrame);  // start them

    Compact compact(static_cast<size_t>(n) * 64);
    std::vector<PlainBase*> made;
    for (int k : kinds) made.push_back(k == 0 ? compact.make<MoveState>() : k == 1 ? compact.make<SpinState>() : compact.make<PulseState>());
    std::vector<PlainBase*> walk;
    for (size_t i : order) walk.push_back(made[i]);

    double worldTotal = 0, limitTotal = 0;
    bool worldFirst = true;
    for (auto _ : state) {
        double w = 0, l = 0;
        for (int side = 0; side < 2; ++side) {
            const auto start = Clock::now();
            if ((side == 0) == worldFirst) {
                world.frame(kFrame);
                w = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                eng::timeState().delta = kFrame;
                for (PlainBase* p : walk) p->tick();
                benchmark::ClobberMemory();
                l = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        worldFirst = !worldFirst;
        state.SetIterationTime(w);
        worldTotal += w;
        limitTotal += l;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_component"] = worldTotal / frames / n * 1e9;
    state.counters["limit_ns_per_component"] = limitTotal / frames / n * 1e9;
    state.counters["ratio"] = worldTotal / limitTotal;
}

void BM_Dispatch(benchmark::State& state) { run(state, false); }
void BM_DispatchShuffled(benchmark::State& state) { run(state, true); }

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_Dispatch)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(12)->
    ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK(BM_DispatchShuffled)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(12)->
    ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
