// Frames per second at 1280x720 of the test stage as the game shows it: the stage, the sky, the
// cloud effect on the main camera and the first scene's HUD; and the same stage with the cloud
// effect switched off, in the same run. Run under a display on Mesa's software renderer with four
// threads, as CI does:
//   LP_NUM_THREADS=4 xvfb-run -s "-screen 0 1280x720x24" bench_cloud_sky_bench
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "core/SceneObject.h"
#include "effects/Clouds.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/FrameCapture.h"
#include "render/Renderer.h"

namespace {

enum class Sky { Clouds, PlainPass, NoEffect };

void stageFrames(benchmark::State& state, Sky sky) {
    const bool clouds = sky == Sky::Clouds;
    BenchWindow bench;
    if (!bench.open()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    eng::Runtime& session = bench.session;
    std::string& error = bench.error;
    eng::Renderer* renderer = bench.renderer.get();
    eng::World& world = session.world();
    // The first scene brings the HUD and the player; then the stage, as a run reaches it.
    if (!session.start("", &error) || !session.start("TestStage", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 10; ++i) world.frame(1.0f / 60.0f);
    eng::Camera* cam = eng::Camera::main(world);
    auto* effect = cam ? cam->getComponent<ProteanCloudEffect>() : nullptr;
    if (!effect) {
        state.SkipWithError("the stage's main camera has no cloud effect");
        return;
    }
    effect->setEnabled(clouds);
    if (sky == Sky::PlainPass) {
        // What the chain itself costs: the stage drawn off-screen and one plain pass to the screen.
        auto* tint = cam->object()->addComponent<eng::ImageEffect>();
        tint->shader = "shaders/effect_tint.glsl";
        tint->onCreate();
    }
    for (int i = 0; i < 5; ++i) world.frame(1.0f / 60.0f);  // warm up: buffers, glyphs, programs
    for (auto _ : state) world.frame(1.0f / 60.0f);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = eng::renderStats().drawCalls;
    static const char* names[] = {"the cloud effect", "one plain pass", "no image effect"};
    std::printf("test stage + HUD at 1280x720 with %s (%s)\n", names[int(sky)], renderer->glDescription().c_str());
    while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
}

void BM_StageWithClouds(benchmark::State& state) { stageFrames(state, Sky::Clouds); }
void BM_StageWithPlainPass(benchmark::State& state) { stageFrames(state, Sky::PlainPass); }
void BM_StageWithoutImageEffects(benchmark::State& state) { stageFrames(state, Sky::NoEffect); }

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_StageWithClouds)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ComputeStatistics("max", worst);
BENCHMARK(BM_StageWithPlainPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ComputeStatistics("max", worst);
BENCHMARK(BM_StageWithoutImageEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ComputeStatistics("max", worst);

BENCHMARK_MAIN();
