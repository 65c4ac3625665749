// Dispatching one pointer move over a canvas of 1,000 widgets (reports microseconds a move). A move
// during a drag goes straight to the widget being dragged; a press hit-tests every widget, so it
// is measured too.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/Log.h"
#include "core/World.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/ScrollView.h"
#include "widgets/UiModule.h"

namespace {

void PointerMoveOver1000Widgets(benchmark::State& state) {
    eng::log().setConsoleEnabled(false);
    eng::Runtime runtime("", &registerGameTypes);
    eng::World& world = runtime.world();
    eng::UiModule& ui = runtime.widgets();
    eng::SceneObject* canvas = world.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
    // 40 panels of 25 images each, a grid over the whole canvas, and a scroll view on top that
    // the drag moves.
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
            r->size = {30, 30};
            r->anchoredPosition = {20.0f + 24.0f * static_cast<float>(i % 6), 20.0f + 30.0f * static_cast<float>(i / 6)};
            cell->addComponent<eng::Image>();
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
    world.frame(1.0f / 60.0f);
    const eng::Vec2 centre{640, 360};
    ui.queueDown(centre);
    ui.queueMove(centre + eng::Vec2(30, 0));
    ui.processInput();
    if (!sv->isDragging()) state.SkipWithError("the drag did not begin");
    float x = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x > 40 ? -40 : x + 1;
        ui.queueMove(centre + eng::Vec2(x, 10));
        ui.processInput();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.counters["us_per_move"] = us / static_cast<double>(state.iterations());
    ui.queueUp(centre);
    ui.processInput();
}
BENCHMARK(PointerMoveOver1000Widgets)->Unit(benchmark::kMicrosecond);

// A press: the hit test over the 1,000 widgets that finds the target.
void PointerPressOver1000Widgets(benchmark::State& state) {
    eng::Runtime runtime("", &registerGameTypes);
    eng::World& world = runtime.world();
    eng::UiModule& ui = runtime.widgets();
    eng::SceneObject* canvas = world.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
    for (int i = 0; i < 1000; ++i) {
        eng::SceneObject* cell = world.createObject("Cell", canvas);
        auto* r = cell->addComponent<eng::LayoutRect>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->size = {36, 36};
        r->anchoredPosition = {20.0f + 40.0f * static_cast<float>(i % 32), 20.0f + 22.0f * static_cast<float>(i / 32)};
        cell->addComponent<eng::Image>();
    }
    world.frame(1.0f / 60.0f);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ui.queueDown({400, 300});
        ui.queueUp({400, 300});
        ui.processInput();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.counters["us_per_press_and_release"] = us / static_cast<double>(state.iterations());
}
BENCHMARK(PointerPressOver1000Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
