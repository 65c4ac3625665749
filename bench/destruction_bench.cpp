// The cost of destruction against the size of the world (1,000, 10,000 and 100,000 root objects,
// each with one component that has a per-frame hook), side by side with the least that removing
// the same objects can cost, measured in the same iteration.
//
// BM_DestroyHundred: 100 objects picked at random are marked for destruction; the figure is all
//   the work the world does to be clean again: the frame's deferred-destruction phase (from the
//   end-of-frame hook of a module to the end of the frame), and in the next frame whatever runs
//   before the first per-frame hook (the starts and any sweep of the hook lists), so a clean-up
//   left for later is counted too. The limit: deleting the same number of plain objects of the
//   same shape (a name, a list of one component) and swap-and-pop from a vector.
//   Targets: at most 10x the limit, and the cost per destroyed object at 100,000 at most 1.5x the
//   cost at 10,000 (a destroy costs what it removes, not what remains).
// BM_Teardown: destroying the whole world, against a plain delete loop over as many plain
//   objects. Target: at most 4x per object, and linear from 1,000 to 100,000.
// Each runs 10 times; the median and the worst run are printed, then a summary of the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class Ticker : public eng::Component {
public:
    std::uint64_t ticks = 0;
    void onFrame() override { ++ticks; }
};

// Stamps the moment the first per-frame hook runs: it is the first component of the world.
class FirstHook : public eng::Component {
public:
    Clock::time_point* at = nullptr;
    void onFrame() override {
        if (at) *at = Clock::now();
    }
};

// Stamps the start of the frame and the end of its end-of-frame phase (deferred destruction
// comes right after it).
class Stamps : public eng::FrameModule {
public:
    Clock::time_point input, endOfFrame;
    void onInput() override { input = Clock::now(); }
    void onEndOfFrame() override { endOfFrame = Clock::now(); }
};

// The limit's objects: what an object of the world has to free, without the world.
struct PlainComponent {
    virtual ~PlainComponent() = default;
    std::uint64_t ticks = 0;
};
struct PlainObject {
    std::string name = "c";
    std::vector<std::unique_ptr<PlainComponent>> components;
    PlainObject() { components.push_back(std::make_unique<PlainComponent>()); }
};

eng::SceneObject* makeObject(eng::World& world) {
    eng::SceneObject* o = world.createObject("c");
    o->addComponent<Ticker>();
    return o;
}

struct Figures {
    std::vector<double> perObject;  // seconds, one a repetition
    std::vector<double> limit;      // the limit's seconds an object, one a repetition
    std::vector<double> ratio;
};
std::map<std::string, std::map<int, Figures>>& summary() {
    static std::map<std::string, std::map<int, Figures>> s;
    return s;
}

void record(benchmark::State& state, const char* name, int n, double world, double limit, double count) {
    state.counters["ns_per_object"] = world / count * 1e9;
    state.counters["limit_ns_per_object"] = limit / count * 1e9;
    state.counters["ratio"] = world / limit;
    Figures& f = summary()[name][n];
    f.perObject.push_back(world / count);
    f.limit.push_back(limit / count);
    f.ratio.push_back(world / limit);
}

void BM_DestroyHundred(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    const int n = static_cast<int>(state.range(0));
    constexpr int kDestroyed = 100;
    eng::World world;
    Clock::time_point firstHook;
    world.createObject("first")->addComponent<FirstHook>()->at = &firstHook;
    std::vector<eng::SceneObject*> objects;
    for (int i = 0; i < n; ++i) objects.push_back(makeObject(world));
    Stamps stamps;
    world.addModule(&stamps);
    world.frame(0.0f);  // start them

    std::vector<std::unique_ptr<PlainObject>> plain;
    for (int i = 0; i < n; ++i) plain.push_back(std::make_unique<PlainObject>());

    std::mt19937 rng(11);
    double worldTotal = 0, limitTotal = 0, destroyed = 0;
    for (auto _ : state) {
        for (int k = 0; k < kDestroyed; ++k) {
            const size_t i = rng() % objects.size();
            world.destroy(objects[i]);
            objects[i] = objects.back();
            objects.pop_back();
        }
        world.frame(0.0f);
        const auto destroyEnd = Clock::now();
        double spent = seconds(stamps.endOfFrame, destroyEnd);
        world.frame(0.0f);  // the next frame: whatever clean-up was left runs before its hooks
        spent += seconds(stamps.input, firstHook);

        const auto limitStart = Clock::now();
        for (int k = 0; k < kDestroyed; ++k) {
            const size_t i = rng() % plain.size();
            plain[i] = std::move(plain.back());
            plain.pop_back();
        }
        const double limit = seconds(limitStart, Clock::now());

        state.SetIterationTime(spent);
        worldTotal += spent;
        limitTotal += limit;
        destroyed += kDestroyed;
        // The world and the limit keep their size (not timed).
        for (int k = 0; k < kDestroyed; ++k) {
            objects.push_back(makeObject(world));
            plain.push_back(std::make_unique<PlainObject>());
        }
        world.frame(0.0f);
    }
    world.removeModule(&stamps);
    record(state, "destroy 100", n, worldTotal, limitTotal, destroyed);
}

void BM_Teardown(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::timeState() = eng::TimeState{};
    const int n = static_cast<int>(state.range(0));
    double worldTotal = 0, limitTotal = 0, count = 0;
    for (auto _ : state) {
        // Both sides are made before either is timed, so neither finds the other's memory warm.
        auto world = std::make_unique<eng::World>();
        for (int i = 0; i < n; ++i) makeObject(*world);
        world->frame(0.0f);  // start them
        std::vector<PlainObject*> plain;
        plain.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) plain.push_back(new PlainObject);

        const auto start = Clock::now();
        world.reset();
        const double spent = seconds(start, Clock::now());
        const auto limitStart = Clock::now();
        for (PlainObject* p : plain) delete p;
        const double limit = seconds(limitStart, Clock::now());

        state.SetIterationTime(spent);
        worldTotal += spent;
        limitTotal += limit;
        count += n;
    }
    record(state, "teardown", n, worldTotal, limitTotal, count);
}

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printSummary() {
    std::printf("\n%-12s %8s %22s %18s\n", "", "objects", "ns/object med (worst)", "x limit med (worst)");
    for (auto& [name, sizes] : summary()) {
        for (auto& [n, f] : sizes)
            std::printf("%-12s %8d %12.1f (%7.1f) %9.2f (%6.2f)\n", name.c_str(), n, median(f.perObject) * 1e9,
                        worst(f.perObject) * 1e9, median(f.ratio), worst(f.ratio));
        const int smallest = sizes.begin()->first;
        const int largest = sizes.rbegin()->first;
        const int middle = sizes.count(10000) && name == "destroy 100" ? 10000 : smallest;
        const double a = median(sizes[middle].perObject), b = median(sizes[largest].perObject);
        const double la = median(sizes[middle].limit), lb = median(sizes[largest].limit);
        // The limit's own growth is the memory's: the objects it frees fall out of the caches.
        std::printf("%-12s per object at %d / at %d: %.2f (median; the limit's own: %.2f)\n", name.c_str(), largest,
                    middle, b / a, lb / la);
    }
}

}  // namespace

BENCHMARK(BM_DestroyHundred)
    ->Arg(1000)->Arg(10000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)
    ->Repetitions(10)->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);
BENCHMARK(BM_Teardown)
    ->Arg(1000)->Arg(10000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(10)->ComputeStatistics("max", worst)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
