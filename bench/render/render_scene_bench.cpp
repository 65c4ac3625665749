// Frames per second at 1280x720 for 1,000 lit meshes under the first scene's full HUD, and the
// draw calls each frame takes. Run under a display (Mesa's software renderer on a virtual X
// display in CI): xvfb-run -s "-screen 0 1280x720x24" bench_render_scene
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "core/SceneObject.h"
#include "diagnostics/fps.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/RenderScene.h"
#include "render/Renderer.h"
#include "store/Store.h"

static void BM_LitMeshesWithHud(benchmark::State& state) {
    BenchWindow bench;
    if (!bench.open()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    eng::Runtime& session = bench.session;
    std::string& error = bench.error;
    eng::Renderer* renderer = bench.renderer.get();
    if (!session.start("", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::World& world = session.world();
    world.createObject("Fps")->addComponent<fps>();
    // The HUD as a player in the stage sees it: the main menu over the first scene steps aside.
    if (eng::SceneObject* menu = world.find("MainMenu")) menu->setActive(false);
    world.frame(1.0f / 60.0f);
    // The bench's own view, whatever camera rig the scene has: the scene's cameras are switched off.
    for (eng::Camera* c : world.module<eng::RenderScene>()->camerasByDepth()) c->setEnabled(false);
    eng::SceneObject* view = world.createObject("BenchCamera");
    view->setPosition(eng::Vec3(0, 5, -9));
    view->setEuler(eng::Vec3(22, 0, 0));
    view->addComponent<eng::Camera>()->clearColor = eng::Vec4(0.55f, 0.72f, 0.88f, 1);
    // 1,000 meshes of three kinds and four colours on a 40 x 25 grid in front of the camera.
    const eng::MeshPtr meshes[3] = {eng::primitives::box(), eng::primitives::sphere(), eng::primitives::capsule()};
    const eng::Vec4 colours[4] = {{0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 0.4f, 1}, {0.3f, 0.5f, 0.9f, 1}, {0.9f, 0.8f, 0.3f, 1}};
    std::vector<eng::MaterialPtr> materials;
    for (const eng::Vec4& c : colours) {
        auto m = std::make_shared<eng::Material>(*eng::Material::shared("shaders/lit.glsl", error));
        m->setColor("_Color", c);
        materials.push_back(m);
    }
    for (int i = 0; i < 1000; ++i) {
        eng::SceneObject* o = world.createObject("Mesh" + std::to_string(i));
        o->setPosition(eng::Vec3(float(i % 40) - 20.0f, 0.5f + float(i / 40 % 5), 4.0f + float(i / 200) * 3.0f));
        o->setLocalScale(eng::Vec3(0.6f));
        o->addComponent<eng::MeshHolder>()->setMesh(meshes[i % 3]);
        o->addComponent<eng::MeshRenderer>()->setSharedMaterial(materials[size_t(i % 4)]);
    }
    for (int i = 0; i < 5; ++i) world.frame(1.0f / 60.0f);  // warm up: buffers, glyphs
    for (auto _ : state) world.frame(1.0f / 60.0f);
    const eng::RenderStats& st = eng::renderStats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = st.drawCalls;
    state.counters["hud_draws"] = st.guiDrawCalls;
    state.counters["meshes"] = st.meshesDrawn;
    state.counters["triangles"] = double(st.trianglesDrawn);
    std::printf("1,000 lit meshes + HUD at 1280x720 (%s): %d draw calls a frame, %d of them for the HUD\n",
                renderer->glDescription().c_str(), st.drawCalls, st.guiDrawCalls);
    session.destroyObjects();
}
BENCHMARK(BM_LitMeshesWithHud)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
