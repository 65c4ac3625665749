// Pools and particles.
//
//   BM_PoolTakeReturn: a pool of 64 idle bullets taken and returned in a steady state (oldest
//     out, back in at the end). Counts every allocation in the process (a global operator new
//     counter): target 0 per take and return.
//   BM_PlayerShotCycle: the player's launcher takes a pooled bullet, places and arms it, and
//     the bullet retires into the pool again at its range, through the real components (atkkk,
//     zdd, Player.jn) in a runtime, one frame a shot. After warm-up it counts the allocations
//     of the shot itself (the launcher's take, place and arm: allocs_per_shot, target 0) apart
//     from those of the frame the bullet flies and retires in (allocs_per_frame, everything
//     the stage does in a frame, for scale).
//   BM_Particles10k: one system with 10,000 live particles simulated a frame (1/60 s) and
//     tested against 4 trigger colliders, entries and exits reported to a listener. Target: at
//     most 0.5 ms a frame.
// Each repeats and prints the median and the worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "core/ObjectQueue.h"
#include "core/Time.h"
#include "core/World.h"
#include "enemies/Bullets.h"
#include "particles/Particles.h"
#include "physics/Physics.h"
#include "player/Player.h"
#include "register_game.h"
#include "runtime/Runtime.h"

#include "AllocationCounter.h"


namespace {

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void BM_PoolTakeReturn(benchmark::State& state) {
    eng::World world;
    eng::ObjectQueue<eng::SceneObject> pool;
    for (int i = 0; i < 64; ++i) pool.push(world.createObject("Bullet"));
    const long before = allocationsSoFar();
    long cycles = 0;
    for (auto _ : state) {
        eng::SceneObject* b = pool.take();
        benchmark::DoNotOptimize(b);
        pool.push(b);
        ++cycles;
    }
    state.counters["allocs_per_cycle"] = double(allocationsSoFar() - before) / double(cycles);
}
BENCHMARK(BM_PoolTakeReturn)
    ->Repetitions(5)
    ->ComputeStatistics("max", worst)
    ->ReportAggregatesOnly(true);

void BM_PlayerShotCycle(benchmark::State& state) {
    eng::timeState() = eng::TimeState{};
    eng::Runtime rt(GAME_ASSET_DIR, &registerGameTypes);
    std::string error;
    if (!rt.start("Stage1", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) rt.world().frame(0.02f);
    auto* gun = rt.world().findByPath("/Player/Model")->getComponent<atkkk>();
    Player* p = Player::_Player.get();
    // Short range: each bullet retires on the frame after it is fired.
    long inShots = 0, inFrames = 0;
    auto shoot = [&] {
        const long a0 = allocationsSoFar();
        gun->Atk1();
        if (eng::SceneObject* b = gun->g.get()) b->getComponent<zdd>()->distance = 0.0f;
        const long a1 = allocationsSoFar();
        rt.world().frame(0.02f);
        inShots += a1 - a0;
        inFrames += allocationsSoFar() - a1;
    };
    for (int i = 0; i < 50; ++i) shoot();
    inShots = inFrames = 0;
    long shots = 0;
    for (auto _ : state) {
        shoot();
        ++shots;
    }
    state.counters["allocs_per_shot"] = double(inShots) / double(shots);
    state.counters["allocs_per_frame"] = double(inFrames) / double(shots);
    state.counters["pool"] = double(p->jn.size());
}
BENCHMARK(BM_PlayerShotCycle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", worst)
    ->ReportAggregatesOnly(true);

struct Counter : eng::Component, eng::ParticleListener {
    long entered = 0, left = 0;
    std::vector<eng::Particle> scratch;
    void onParticleTrigger(eng::ParticleSystem& s) override {
        entered += s.triggerParticles(eng::TriggerEvent::Enter, scratch);
        left += s.triggerParticles(eng::TriggerEvent::Exit, scratch);
    }
};

void BM_Particles10k(benchmark::State& state) {
    eng::timeState() = eng::TimeState{};
    eng::World world;
    eng::SceneObject* o = world.createObject("Fountain");
    auto* sys = o->addComponent<eng::ParticleSystem>();
    auto* counter = o->addComponent<Counter>();
    sys->playOnStart = false;
    sys->shape = eng::ParticleShape::Sphere;
    sys->radius = 6.0f;
    sys->startSpeed = 3.0f;
    sys->startLifetime = 4.0f;
    sys->gravity = 0.2f;
    sys->maxParticles = 10000;
    sys->rate = 2500.0f;  // keeps 10,000 alive
    sys->trigger = true;
    const eng::ShapeKind shapes[4] = {eng::ShapeKind::Box, eng::ShapeKind::Sphere, eng::ShapeKind::Capsule, eng::ShapeKind::Sphere};
    for (int i = 0; i < 4; ++i) {
        eng::SceneObject* v = world.createObject("Volume");
        v->setPosition(eng::Vec3(-6.0f + 4.0f * float(i), 0, 2));
        auto* c = v->addComponent<eng::Collider>();
        c->shape = shapes[i];
        c->size = eng::Vec3(2.0f);
        c->radius = 1.5f;
        c->height = 3.0f;
        c->trigger = true;
        sys->setTriggerCollider(i, c);
    }
    world.frame(0.0f);
    sys->emit(10000);
    sys->play();
    for (int i = 0; i < 60; ++i) sys->simulate(1.0f / 60.0f);
    for (auto _ : state) sys->simulate(1.0f / 60.0f);
    state.counters["live"] = double(sys->particleCount());
    state.counters["entered_per_frame"] = double(counter->entered) / double(state.iterations() + 60);
}
BENCHMARK(BM_Particles10k)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", worst)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
