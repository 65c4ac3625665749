// Frames per second at 1280x720 for 20 skinned characters (28 bones and nine textured parts
// each, every one walking under its animation controller) in the test stage under the full HUD.
// Run under a display (Mesa's software renderer on a virtual X display in CI):
//   LP_NUM_THREADS=4 xvfb-run -s "-screen 0 1280x720x24" bench_skinned_characters_bench
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "animation/Animation.h"
#include "core/SceneObject.h"
#include "diagnostics/fps.h"
#include "model/Model.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Camera.h"
#include "render/RenderScene.h"
#include "render/Renderer.h"
#include "render/SkinnedMesh.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"

static void BM_SkinnedCharactersInTheStage(benchmark::State& state) {
    BenchWindow bench;
    if (!bench.open()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    eng::Runtime& session = bench.session;
    std::string& error = bench.error;
    eng::Renderer* renderer = bench.renderer.get();
    // The first scene brings the HUD (it stays), then the stage.
    if (!session.start("", &error) || !session.scenes().loadScene("TestStage", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::World& world = session.world();
    world.createObject("Fps")->addComponent<fps>();
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60.0f);
    eng::ModelPtr girl = eng::Model::load("Model/Player/GirlPlayer/Girl.gltf", error);
    auto controller = eng::AnimationController::load("animation/Player.json", error);
    if (!girl || !controller) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Twenty walkers in four rows ahead of the player, each at its own point of the stride.
    for (int i = 0; i < 20; ++i) {
        eng::SceneObject* o = world.createObject("Walker" + std::to_string(i));
        o->setPosition(eng::Vec3(float(i % 5) * 1.6f - 3.2f, 0.0f, -4.0f - float(i / 5) * 2.0f));
        o->setEuler(eng::Vec3(0, 180, 0));
        girl->instantiate(world, o, "Figure");
        auto* a = o->addComponent<eng::AnimationControl>();
        a->use(controller);
        a->setInt("State", 1);
        a->evaluate(0.04f * float(i));
    }
    for (int i = 0; i < 5; ++i) world.frame(1.0f / 60.0f);  // warm up: buffers, glyphs
    for (auto _ : state) world.frame(1.0f / 60.0f);
    const eng::RenderStats& st = eng::renderStats();
    int bones = 0;
    for (eng::SkinnedMesh* s : world.module<eng::RenderScene>()->skinnedMeshes()) bones += int(s->bones.size());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = st.drawCalls;
    state.counters["triangles"] = double(st.trianglesDrawn);
    state.counters["bones_bound"] = bones;
    std::printf("20 walking characters + the stage + HUD at 1280x720 (%s): %d draw calls, %d bones bound a frame\n",
                renderer->glDescription().c_str(), st.drawCalls, bones);
    session.destroyObjects();
}
BENCHMARK(BM_SkinnedCharactersInTheStage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
