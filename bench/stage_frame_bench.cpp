// A whole frame of the test stage, headless: the player walking (W held) over the stage with 200
// contact volumes and 100 lotus flowers, physics, animation, HUD and all. Prints us_per_frame
// (target: at most 250).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "input/Keys.h"
#include "levels/LevelM.h"
#include "physics/Physics.h"
#include "player/Player.h"
#include "player/SpCol.h"
#include "player/hehua.h"

namespace {

eng::SceneObject* volume(eng::World& w, const std::string& name, eng::Vec3 p, eng::Vec3 size) {
    eng::SceneObject* o = w.createObject(name);
    o->setPosition(p);
    auto* c = o->addComponent<eng::Collider>();
    c->size = size;
    c->trigger = true;
    return o;
}

void BM_StageFrame(benchmark::State& state) {
    eng::timeState() = eng::TimeState{};
    eng::Runtime session(GAME_ASSET_DIR, &registerGameTypes);
    std::string error;
    if (!session.start("TestStage", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::World& w = session.world();
    // 200 volumes on a grid over the ground: half harmless damage volumes, half route markers.
    for (int i = 0; i < 200; ++i) {
        const eng::Vec3 p(-20.0f + 4.0f * float(i % 10), 1.0f, 10.0f - 6.0f * float(i / 10));
        eng::SceneObject* o = volume(w, "Volume" + std::to_string(i), p, {1.5f, 2, 1.5f});
        if (i % 2) {
            auto* s = o->addComponent<SpCol>();
            s->shanghai = 0;
            s->useli = false;
        } else {
            o->addComponent<LevelM>()->zu = 0;
        }
    }
    // 100 lotus flowers in rows along the walk.
    for (int i = 0; i < 100; ++i) {
        eng::SceneObject* o = w.createObject("Flower" + std::to_string(i));
        o->setPosition({-0.5f + 1.0f * float(i % 2), 0.5f, -1.0f - 1.0f * float(i / 2)});
        auto* c = o->addComponent<eng::Collider>();
        c->shape = eng::ShapeKind::Sphere;
        c->radius = 0.3f;
        c->trigger = true;
        o->addComponent<hehua>();
    }
    for (int i = 0; i < 30; ++i) w.frame(1.0f / 60.0f);
    Player* p = Player::_Player.get();
    eng::keys::press(eng::Key::W);
    long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.frame(1.0f / 60.0f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Back to the start now and then, so the walk keeps crossing volumes.
        if (++frames % 600 == 0) {
            p->object()->setPosition({0, 1, 0});
            p->pd.curBlood = p->pd.blood;
        }
    }
    eng::keys::release(eng::Key::W);
    state.counters["us_per_frame"] = seconds / double(frames) * 1e6;
    state.counters["contacts_now"] = double(eng::PhysicsWorld::of(w)->pairCount());
    state.counters["lotus_picked"] = double(Player::pk.at(0) ? Player::pk.at(0)->dangqian : 0);
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
