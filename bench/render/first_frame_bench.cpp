// Time from start (the game's classes registered, nothing loaded) to the first presented frame
// of the first scene in a window: scene load, window, context, renderer, fonts, one frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "platform/Window.h"
#include "render/Renderer.h"

static void BM_StartToFirstFrame(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        std::string error;
        if (!session->start("", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        eng::WindowSettings ws;
        ws.hidden = true;
        ws.vsync = false;
        auto window = eng::Window::open(session->world(), ws, error);
        if (!window) {
            state.SkipWithError(("no window: " + error).c_str());
            return;
        }
        eng::RendererSettings rs;
        rs.present = [w = window.get()] { w->present(); };
        auto renderer = std::make_unique<eng::Renderer>(session->world(), rs);
        session->world().frame(1.0f / 60.0f);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        state.PauseTiming();
        session->destroyObjects();
        renderer.reset();
        window.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1000.0;
    std::printf("start to first presented frame: worst %.0f ms over %lld runs\n", worst * 1000.0,
                static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
