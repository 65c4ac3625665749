// Pointer input over a canvas of 1,000 widgets, in microseconds: a hover move (a hit test through
// the index, and the enter/exit hooks when the widget under the pointer changes), a frame of input
// (the index built again from the layout, then four hover moves), a move during a drag (straight to
// the dragged widget), and a press and release on buttons (each hook makes the index stale, so
// both hit tests read the layout again). Each is run 10 times: median and worst are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/World.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "widgets/Button.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/ScrollView.h"
#include "widgets/WidgetsModule.h"

namespace {

// 40 panels of 24 cells each over the whole canvas (1,000 widgets with the panels), every cell a
// button, and a joystick-like scroll view on top.
eng::ScrollView* buildGrid(eng::World& world) {
    eng::SceneObject* canvas = world.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
    for (int p = 0; p < 40; ++p) {
        eng::SceneObject* panel = world.createObject("Panel", canvas);
        auto* pr = panel->addComponent<eng::LayoutRect>();
        pr->anchorMin = pr->anchorMax = {0, 0};
        pr->size = {160, 144};
        pr->anchoredPosition = {80.0f + 160.0f * static_cast<float>(p % 8), 72.0f + 144.0f * static_cast<float>(p / 8)};
        panel->addComponent<eng::Image>();
        for (int i = 0; i < 24; ++i) {
            eng::SceneObject* cell = world.createObject("Cell", panel);
            auto* r = cell->addComponent<eng::LayoutRect>();
            r->anchorMin = r->anchorMax = {0, 0};
            r->size = {22, 30};
            r->anchoredPosition = {16.0f + 25.0f * static_cast<float>(i % 6), 20.0f + 32.0f * static_cast<float>(i / 6)};
            cell->addComponent<eng::Image>();
            cell->addComponent<eng::Button>();
        }
    }
    eng::SceneObject* stick = world.createObject("Stick", canvas);
    auto* sr = stick->addComponent<eng::LayoutRect>();
    sr->size = {220, 220};
    stick->addComponent<eng::Image>();
    eng::SceneObject* thumb = world.createObject("Thumb", stick);
    auto* tr = thumb->addComponent<eng::LayoutRect>();
    thumb->addComponent<eng::Image>();
    auto* sv = stick->addComponent<eng::ScrollView>();
    sv->content = tr;
    return sv;
}

// Pointer positions that wander over the grid, crossing cells (and so hovering in and out).
eng::Vec2 wander(int i) {
    return {40.0f + static_cast<float>((i * 37) % 1200), 40.0f + static_cast<float>((i * 53) % 640)};
}

void HoverMoveOver1000Widgets(benchmark::State& state) {
    eng::Runtime::registerTypes(&registerGameTypes);
    eng::log().setConsoleEnabled(false);
    eng::World world;
    eng::WidgetsModule ui(world);
    buildGrid(world);
    world.frame(1.0f / 60.0f);
    int i = 0;
    for (auto _ : state) {
        ui.queueMove(wander(++i));
        ui.processInput();
    }
    state.counters["us_per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FrameOfHoverMovesOver1000Widgets(benchmark::State& state) {
    eng::Runtime::registerTypes(&registerGameTypes);
    eng::log().setConsoleEnabled(false);
    eng::World world;
    eng::WidgetsModule ui(world);
    buildGrid(world);
    world.frame(1.0f / 60.0f);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) ui.queueMove(wander(++i));
        world.frame(1.0f / 60.0f);  // the input phase builds the index, then handles the moves
    }
    state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DragMoveOver1000Widgets(benchmark::State& state) {
    eng::Runtime::registerTypes(&registerGameTypes);
    eng::log().setConsoleEnabled(false);
    eng::World world;
    eng::WidgetsModule ui(world);
    eng::ScrollView* sv = buildGrid(world);
    world.frame(1.0f / 60.0f);
    const eng::Vec2 centre{640, 360};
    ui.queueDown(centre);
    ui.queueMove(centre + eng::Vec2(30, 0));
    ui.processInput();
    if (!sv->isDragging()) state.SkipWithError("the drag did not begin");
    float x = 0;
    for (auto _ : state) {
        x = x > 40 ? -40 : x + 1;
        ui.queueMove(centre + eng::Vec2(x, 10));
        ui.processInput();
    }
    state.counters["us_per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ui.queueUp(centre);
    ui.processInput();
}

void PressAndReleaseOver1000Widgets(benchmark::State& state) {
    eng::Runtime::registerTypes(&registerGameTypes);
    eng::log().setConsoleEnabled(false);
    eng::World world;
    eng::WidgetsModule ui(world);
    buildGrid(world);
    world.frame(1.0f / 60.0f);
    int i = 0;
    for (auto _ : state) {
        const eng::Vec2 at = wander(++i);
        ui.queueDown(at);
        ui.queueUp(at);
        ui.processInput();
    }
    state.counters["us_per_press_and_release"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

#define POINTER_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true)->ComputeStatistics("max", worst)

POINTER_BENCH(HoverMoveOver1000Widgets);
POINTER_BENCH(FrameOfHoverMovesOver1000Widgets);
POINTER_BENCH(DragMoveOver1000Widgets);
POINTER_BENCH(PressAndReleaseOver1000Widgets);

}  // namespace

BENCHMARK_MAIN();
