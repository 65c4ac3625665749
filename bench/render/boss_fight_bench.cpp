// Frames of a boss fight at 1280x720 as the game shows it, on each stage with everything on:
// the sun's shadows, the sky and its clouds, fog, bloom, particles, bullets and sparks, the HUD
// and the boss bar. The player walks through the arena's gate and fights (an attack every half
// second, her health kept up so that the fight goes on); the boss fights back. Every other frame
// is drawn without the shadows, so both sides see the same moments of the fight, and the
// difference is what the shadows cost. The limit is the rate of the emptiest frame the window can
// show, one full-screen pass and nothing else, measured first in the same run:
//
//   the worst frame of the fight at least 60 fps, its median at least 0.08 of the full-screen
//   pass's rate, and the shadows at most a quarter of the frame.
//
// Run under a display on Mesa's software renderer with four threads, as CI does:
//   LP_NUM_THREADS=4 xvfb-run -s "-screen 0 1280x720x24" bench_boss_fight_bench
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/SceneObject.h"
#include "particles/Particles.h"
#include "render/Bloom.h"
#include "core/Time.h"
#include "input/Keys.h"
#include "player/Player.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/RenderScene.h"
#include "render/Renderer.h"
#include "effects/Clouds.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The processor time of the whole process so far, the renderer's threads too: what a frame
// costs whatever else the machine runs.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The full-screen pass's median frame, from the first benchmark of the run (0 until it ran).
double passFrame = 0.0;

// The emptiest frame: a camera over nothing, its picture through one plain pass to the screen.
void BM_FullScreenPass(benchmark::State& state) {
    eng::timeState() = eng::TimeState{};
    BenchWindow bench;
    if (!bench.open()) return state.SkipWithError(bench.error.c_str());
    eng::World& world = bench.session.world();
    eng::SceneObject* eye = world.createObject("Camera");
    eye->addComponent<eng::Camera>();
    auto* pass = eye->addComponent<eng::ImageEffect>();
    pass->shader = "shaders/effect_tint.glsl";
    pass->onCreate();
    for (int i = 0; i < 10; ++i) world.frame(1.0f / 60.0f);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.frame(1.0f / 60.0f);
        const double t = seconds(t0, Clock::now());
        state.SetIterationTime(t);
        frames.push_back(t);
    }
    const double median = percentile(frames, 0.5);
    passFrame = median;
    state.counters["median_ms"] = median * 1e3;
    state.counters["worst_ms"] = percentile(frames, 1.0) * 1e3;
    std::printf("one full-screen pass at 1280x720 (%s): median %.2f ms (%.0f fps)\n",
                bench.renderer->glDescription().c_str(), median * 1e3, 1.0 / median);
}

struct Stage {
    const char* scene;
    float gateZ;       // the arena gate's volume along the stage
    const char* boss;  // the boss's object
};
const Stage kStages[] = {{"Stage1", -150.0f, "Boss"}, {"Stage2", -110.0f, "SkillBoss"}};

// Opens the window and the stage, from a fresh clock, and lets it settle for a few frames.
// False (with bench.error said) when either cannot be had.
bool openStage(BenchWindow& bench, const Stage& stage) {
    eng::timeState() = eng::TimeState{};
    if (!bench.open()) return false;
    if (!bench.session.start(stage.scene, &bench.error)) return false;
    for (int i = 0; i < 10; ++i) bench.session.world().frame(1.0f / 60.0f);
    return true;
}

// Walks the player through the arena's gate until the boss wakes, then lets the fight run a
// second (its shots, sparks and programs warm). The boss, or none when it never woke.
eng::SceneObject* intoTheFight(eng::World& world, Player& player, const Stage& stage) {
    player.object()->setPosition({0, 1, stage.gateZ + 6.0f});
    eng::keys::press(eng::Key::W);
    eng::SceneObject* boss = nullptr;
    for (int i = 0; i < 600 && !(boss && boss->activeInHierarchy()); ++i) {
        world.frame(1.0f / 60.0f);
        boss = world.find(stage.boss);
    }
    eng::keys::release(eng::Key::W);
    if (!boss || !boss->activeInHierarchy()) return nullptr;
    for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
    return boss;
}

void BM_BossFight(benchmark::State& state) {
    const Stage& stage = kStages[state.range(0)];
    BenchWindow bench;
    if (!openStage(bench, stage)) return state.SkipWithError(bench.error.c_str());
    eng::World& world = bench.session.world();
    Player* player = Player::_Player.get();
    eng::Light* sun = world.module<eng::RenderScene>()->light();
    if (!player || !sun || !sun->shadows) return state.SkipWithError("the stage has no player or no sun with shadows");
    // Through the gate: the boss wakes and the fight starts.
    eng::SceneObject* boss = intoTheFight(world, *player, stage);
    if (!boss) return state.SkipWithError("the boss did not wake");

    std::vector<double> lit, unlit;  // frame times with and without the shadows
    std::vector<double> litWork, unlitWork;  // the processor time of each
    long frames = 0;
    for (auto _ : state) {
        for (bool shadows : {true, false}) {
            sun->shadows = shadows;
            if (++frames % 30 == 0) player->Atk();
            player->pd.curBlood = player->pd.blood;
            const auto t0 = Clock::now();
            const double w0 = processSeconds();
            world.frame(1.0f / 60.0f);
            (shadows ? lit : unlit).push_back(seconds(t0, Clock::now()));
            (shadows ? litWork : unlitWork).push_back(processSeconds() - w0);
        }
        state.SetIterationTime(lit.back());
    }
    sun->shadows = true;
    const double median = percentile(lit, 0.5), worst = percentile(lit, 1.0), p99 = percentile(lit, 0.99);
    const double without = percentile(unlit, 0.5);
    const double work = percentile(litWork, 0.5), workWithout = percentile(unlitWork, 0.5);
    const double share = 1.0 - without / median;
    const double ofPass = passFrame > 0.0 ? passFrame / median : 0.0;
    state.counters["median_ms"] = median * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["p99_ms"] = p99 * 1e3;
    state.counters["of_pass"] = ofPass;
    state.counters["shadow_share"] = share;
    state.counters["work_ms"] = work * 1e3;
    state.counters["boss_awake"] = boss->activeInHierarchy() ? 1 : 0;
    std::printf("%s boss fight at 1280x720: median %.2f ms (%.0f fps), worst frame %.2f ms (%.0f fps), 99th %.2f ms; "
                "%.3f of the full-screen pass (limit 0.08); shadows %.2f of the frame (limit 0.25), %.2f ms without; "
                "processor time %.1f ms a frame (all threads), %.1f ms without the shadows\n",
                stage.scene, median * 1e3, 1.0 / median, worst * 1e3, 1.0 / worst, p99 * 1e3, ofPass, share,
                without * 1e3, work * 1e3, workWithout * 1e3);
    bench.session.destroyObjects();
}

// What each part of the fight's frame costs: the same fight, drawn in turns with everything on
// and with one part left out (the shadows, the clouds, the bloom, the sky dome, the particles,
// the stage's dressing), a few frames each, round after round, so every turn sees the same
// stretch of the fight. A part's cost is the median frame with everything on less the median
// without it.
void BM_BossFightParts(benchmark::State& state) {
    const Stage& stage = kStages[state.range(0)];
    BenchWindow bench;
    if (!openStage(bench, stage)) return state.SkipWithError(bench.error.c_str());
    eng::World& world = bench.session.world();
    Player* player = Player::_Player.get();
    eng::Light* sun = world.module<eng::RenderScene>()->light();
    eng::SceneObject* eye = world.find("GameCamera");
    if (!player || !sun || !eye) return state.SkipWithError("the stage has no player, sun or game camera");
    if (!intoTheFight(world, *player, stage)) return state.SkipWithError("the boss did not wake");

    auto* clouds = eye->getComponent<ProteanCloudEffect>();
    auto* bloom = eye->getComponent<eng::Bloom>();
    eng::SceneObject* sky = world.find("Sky");
    eng::SceneObject* dressing = world.find("Dressing");
    struct Toggle {
        const char* name;
        std::function<void(bool)> set;  // on or off
    };
    std::vector<Toggle> parts = {
        {"everything on", [](bool) {}},
        {"shadows", [&](bool on) { sun->shadows = on; }},
        {"clouds", [&](bool on) { if (clouds) clouds->setEnabled(on); }},
        {"bloom", [&](bool on) { if (bloom) bloom->setEnabled(on); }},
        {"sky dome", [&](bool on) { if (sky) sky->setActive(on); }},
        {"particles",
         [&](bool on) {
             for (size_t i = 0; i < world.rootCount(); ++i)
                 for (auto* p : world.rootAt(i)->getComponentsInTree<eng::ParticleSystem>(true)) p->setEnabled(on);
         }},
        {"dressing", [&](bool on) { if (dressing) dressing->setActive(on); }},
    };
    std::vector<std::vector<double>> times(parts.size());
    long frames = 0;
    auto frame = [&](std::vector<double>* into) {
        if (++frames % 30 == 0) player->Atk();
        player->pd.curBlood = player->pd.blood;
        const auto t0 = Clock::now();
        world.frame(1.0f / 60.0f);
        if (into) into->push_back(seconds(t0, Clock::now()));
    };
    for (auto _ : state) {
        for (size_t k = 0; k < parts.size(); ++k) {
            parts[k].set(false);
            for (int i = 0; i < 2; ++i) frame(nullptr);  // settle after the change
            for (int i = 0; i < 6; ++i) frame(&times[k]);
            parts[k].set(true);
        }
        state.SetIterationTime(times[0].back());
    }
    const double all = percentile(times[0], 0.5);
    std::printf("%s boss fight, what each part costs (median of %zu frames each): everything on %.2f ms (worst %.2f)\n",
                stage.scene, times[0].size(), all * 1e3, percentile(times[0], 1.0) * 1e3);
    for (size_t k = 1; k < parts.size(); ++k) {
        const double without = percentile(times[k], 0.5);
        std::printf("  %-10s %6.2f ms  (%.2f of the frame; %.2f ms without)\n", parts[k].name, (all - without) * 1e3,
                    1.0 - without / all, without * 1e3);
        state.counters[std::string(parts[k].name) + "_ms"] = (all - without) * 1e3;
    }
    state.counters["median_ms"] = all * 1e3;
    bench.session.destroyObjects();
}

double worstOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_FullScreenPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);
BENCHMARK(BM_BossFight)
    ->ArgName("stage")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300)
    ->Repetitions(3)
    ->ComputeStatistics("max", worstOf);

BENCHMARK(BM_BossFightParts)
    ->ArgName("stage")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

BENCHMARK_MAIN();
