// Physics steps through the engine layer against the same bodies on the physics library
// directly, in one run, alternating which side goes first. Each repetition prints engine_us,
// bullet_us (mean step time) and their ratio; the aggregates give the median and the worst.
//
//   BM_PhysicsStep: 1,000 dynamic balls pushed about an arena with 200 trigger volumes (sync
//     of code moves, the solver step, pose write-back, contact and overlap reports). Target:
//     at most 1.25.
//   BM_KinematicBullets: 1,000 kinematic bullets that a component moves each step, flying
//     through 100 trigger volumes; entries and exits reach components on both sides. The
//     library side makes the same moves and reads the same pairs (trigger manifolds cleared
//     before the step, touching ones read after it, sorted, compared with the step before).
//     Prints both sides' pair counts, which must agree.
//     Target: at most 1.1.
//   BM_GameBullets: the same 1,000 bullets as the game's own: the player's bullet component (zdd)
//     flying along its lane, every volume tagged "bos" so that each entry is a hit delivered to
//     the boss (BosB.Shanghai: health, phase, bar), the bullet retiring into the player's pool
//     (Player.jn) and a launcher taking it out again at once at its lane's start; bullets that
//     reach their range retire and come back the same way. Against the library alone on the
//     same bodies (BM_KinematicBullets' direct side). Target: at most 1.1. hits:0 leaves the
//     volumes untagged (an entry still retires the bullet, as any collider does, but delivers
//     no hit), hits:1 tags them, so each entry is also a hit on the boss. Prints the colliders
//     built again a step and the allocations a launched shot costs in steady state (every
//     allocation in the game's timed steps, counted by a global operator new, over the shots
//     taken from the pool): both targets 0. Prints both sides' bullets in flight and touching
//     pairs a step (game_live/bullet_live, game_touch/bullet_touch) and ratio_per_bullet, the
//     ratio with each side's time divided by its own bullets in flight.
//   BM_QueriesAmongBullets: in the same scene, between two steps, a ray along a lane (every
//     hit, volumes included) and a sphere overlap of radius 5 (solids and volumes); the time
//     per query includes bringing the 1,100 colliders' places up to date. No target; it shows
//     what a boss's range check costs.
//
// Sections: dynamic balls among volumes; kinematic bullets through trigger volumes; the game's own bullets.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/Time.h"
#include "enemies/BosB.h"
#include "enemies/Bullets.h"
#include "player/Player.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "core/World.h"
#include "physics/Physics.h"

#include "AllocationCounter.h"  // the game-bullets case reads the count across its own timed steps


namespace {

// Shared by both scenes, so the two sides simulate the same load. A step of 0.02 s makes 50 steps
// one second of simulated time.
constexpr int kBodies = 1000;
constexpr int kTriggers = 200;
constexpr float kDt = 0.02f;
constexpr float kArena = 80.0f;

// Start positions on regular grids. Bodies stand 32 to a row, 2.5 apart: body 33 is in column 1 of
// row 1, at x = z = -36. The last row and column reach 39, so a ball of radius 0.5 still clears
// the wall face at 40. Triggers stand 15 to a row, 5.3 apart.
struct Layout {
    std::vector<btVector3> bodies, triggers;
    Layout() {
        for (int i = 0; i < kBodies; ++i)
            bodies.emplace_back(-kArena / 2 + 1.5f + 2.5f * float(i % 32), 0.5f, -kArena / 2 + 1.5f + 2.5f * float(i / 32));
        for (int i = 0; i < kTriggers; ++i)
            triggers.emplace_back(-kArena / 2 + 4.0f + 5.3f * float(i % 15), 0.75f, -kArena / 2 + 4.0f + 5.3f * float(i / 15));
    }
};
// Built on the first call and then reused, so both scenes read identical coordinates.
const Layout& layout() {
    static Layout l;
    return l;
}
// Walls: ground and four sides of the arena (centre, half extents).
const float kWalls[5][6] = {{0, -0.5f, 0, kArena / 2, 0.5f, kArena / 2},
                            {kArena / 2 + 0.5f, 2, 0, 0.5f, 3, kArena / 2},
                            {-kArena / 2 - 0.5f, 2, 0, 0.5f, 3, kArena / 2},
                            {0, 2, kArena / 2 + 0.5f, kArena / 2, 3, 0.5f},
                            {0, 2, -kArena / 2 - 0.5f, kArena / 2, 3, 0.5f}};

// The force on body `i` at a given step: 8 units long, in the ground plane, turning by 0.05 rad a
// step, or once in about 126 steps. Neighbours are 0.7 rad apart, so the crowd does not move as
// one block. It depends on nothing but its arguments, which lets both scenes receive the same push
// at equal step counts.
btVector3 push(int i, int step) {
    const float a = 0.05f * float(step) + 0.7f * float(i);
    return btVector3(8.0f * std::sin(a), 0.0f, 8.0f * std::cos(a));
}

// The same scene on the library alone, with the engine's settings.
struct Direct {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Takes the addresses of the four members above, so it has to be declared after them.
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btSphereShape sphere{0.5f};
    btBoxShape trigger{btVector3(0.75f, 0.75f, 0.75f)};
    // The library keeps raw pointers to shapes and objects. Holding them through unique_ptr leaves
    // their addresses unchanged when the vectors grow.
    std::vector<std::unique_ptr<btBoxShape>> wallShapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    int step = 0;
    Direct() {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        for (auto& w : kWalls) {
            // btBoxShape takes half extents, as the table stores them. The ground, centred at -0.5
            // with a half height of 0.5, has its top at y = 0.
            wallShapes.push_back(std::make_unique<btBoxShape>(btVector3(w[3], w[4], w[5])));
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(wallShapes.back().get());
            co->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(w[0], w[1], w[2])));
            dynamics.addCollisionObject(co.get());
            statics.push_back(std::move(co));
        }
        for (auto& p : layout().triggers) {
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(&trigger);
            co->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
            // Overlaps are still detected, but the solver does not push the bodies out, so balls
            // roll through the volume.
            co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            dynamics.addCollisionObject(co.get());
            statics.push_back(std::move(co));
        }
        for (auto& p : layout().bodies) {
            btVector3 inertia;
            sphere.calculateLocalInertia(1.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), p);
            auto b = std::make_unique<btRigidBody>(info);
            b->setSleepingThresholds(0.05f, 0.05f);
            // Without this flag addRigidBody would overwrite the body's gravity with the world's,
            // so the flag has to be set before the body is added.
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(btVector3(0, -9.81f, 0));
            b->setDamping(0.5f, 0.0f);
            dynamics.addRigidBody(b.get());
            bodies.push_back(std::move(b));
        }
    }
    void run() {
        for (int i = 0; i < kBodies; ++i) {
            bodies[size_t(i)]->applyCentralForce(push(i, step));
            // Forced activation keeps a ball that has slowed down from falling asleep, which would
            // take work away from the step.
            bodies[size_t(i)]->activate(true);
        }
        // Zero substeps makes the library take one step of exactly kDt, with no time carried over.
        // Applied forces are cleared afterwards, which is why run() pushes the bodies again on
        // each call.
        dynamics.stepSimulation(kDt, 0, kDt);
        ++step;
    }
};

// Counts reports, as a game's volumes would react to them.
struct Counter : eng::Component, eng::ContactListener {
    // One total for all volumes. It counts begins and ends alike and is not reset, so the reported
    // number includes the settling steps.
    static inline long overlaps = 0;
    void onOverlapBegin(const eng::Contact&) override { ++overlaps; }
    void onOverlapEnd(const eng::Contact&) override { ++overlaps; }
};

// The counterpart of Direct, built from the same tables through engine objects and components.
// `physics` refers to `world` and is declared after it, so it is also destroyed first.
struct Engine {
    std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
    std::unique_ptr<eng::PhysicsWorld> physics = std::make_unique<eng::PhysicsWorld>(*world);
    std::vector<eng::Body*> bodies;
    int step = 0;
    Engine() {
        // Starts from a fresh time state, so that time left over from earlier use cannot change
        // how many fixed steps a frame takes.
        eng::timeState() = eng::TimeState{};
        auto v = [](const btVector3& b) { return eng::Vec3(b.x(), b.y(), b.z()); };
        for (auto& w : kWalls) {
            eng::SceneObject* o = world->createObject("Wall");
            o->setPosition({w[0], w[1], w[2]});
            auto* c = o->addComponent<eng::Collider>();
            // The collider takes full edge lengths while the table holds half extents, hence the
            // factor of two. The trigger size of 1.5 below matches the half extent of 0.75 in
            // Direct in the same way.
            c->size = eng::Vec3(w[3], w[4], w[5]) * 2.0f;
        }
        for (auto& p : layout().triggers) {
            eng::SceneObject* o = world->createObject("Volume");
            o->setPosition(v(p));
            auto* c = o->addComponent<eng::Collider>();
            c->size = eng::Vec3(1.5f);
            c->trigger = true;
            o->addComponent<Counter>();
        }
        for (auto& p : layout().bodies) {
            eng::SceneObject* o = world->createObject("Ball");
            o->setPosition(v(p));
            auto* c = o->addComponent<eng::Collider>();
            c->shape = eng::ShapeKind::Sphere;
            c->radius = 0.5f;
            auto* b = o->addComponent<eng::Body>();
            b->drag = 0.5f;
            bodies.push_back(b);
        }
    }
    // Removes the objects, last root first, while the physics world and the world still exist; the
    // members are destroyed after this body has run.
    ~Engine() {
        while (world->rootCount()) world->destroyNow(world->rootAt(world->rootCount() - 1));
    }
    void run() {
        for (int i = 0; i < kBodies; ++i) {
            const btVector3 f = push(i, step);
            bodies[size_t(i)]->applyForce({f.x(), f.y(), f.z()});
        }
        world->frame(kDt);  // exactly one fixed step
        ++step;
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Counter::overlaps = 0;
    Engine engine;
    Direct direct;
    for (int i = 0; i < 50; ++i) {  // both settle into the same motion first
        engine.run();
        direct.run();
    }
    using clock = std::chrono::steady_clock;
    double engineSeconds = 0, directSeconds = 0;
    long n = 0;
    for (auto _ : state) {
        // Alternate the order so neither side always runs with a warm cache.
        const bool engineFirst = (n & 1) == 0;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = clock::now();
            if ((k == 0) == engineFirst) engine.run();
            else direct.run();
            const double s = std::chrono::duration<double>(clock::now() - t0).count();
            ((k == 0) == engineFirst ? engineSeconds : directSeconds) += s;
        }
        ++n;
    }
    state.counters["engine_us"] = engineSeconds / double(n) * 1e6;
    state.counters["bullet_us"] = directSeconds / double(n) * 1e6;
    state.counters["ratio"] = engineSeconds / directSeconds;
    state.counters["overlap_reports"] = double(Counter::overlaps);
}
BENCHMARK(BM_PhysicsStep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// ---- kinematic bullets through trigger volumes ---------------------------------------------

constexpr int kShots = 1000;
constexpr int kVolumes = 100;
constexpr float kField = 80.0f;  // bullets wrap around a square of this side
constexpr float kShotRadius = 0.25f;
constexpr float kVolumeHalf = 1.0f;
constexpr int kShotLayer = 9, kVolumeLayer = 8;

// Bullet i flies along x (even i) or z (odd i) in a lane near a row of volumes, from a spread
// start, at 6 to 14 m/s; a bullet leaving the field comes back in on the other side.
struct ShotStart {
    btVector3 position, velocity;
};
ShotStart shotStart(int i) {
    const int lane = (i / 2) % 50;
    const float across = -kField / 2 + 4.0f + 8.0f * float(lane % 10) + 0.37f * float(lane / 10 - 2);
    const float along = -kField / 2 + std::fmod(37.1f * float(i), kField);
    const float speed = 6.0f + float((i * 7) % 9);
    const float y = 0.3f * float(i % 3) - 0.3f;
    if (i % 2 == 0) return {btVector3(along, y, across), btVector3(speed, 0, 0)};
    return {btVector3(across, y, along), btVector3(0, 0, speed)};
}
btVector3 volumeAt(int i) { return btVector3(-kField / 2 + 4.0f + 8.0f * float(i % 10), 0.0f, -kField / 2 + 4.0f + 8.0f * float(i / 10)); }
float wrap(float x) {
    if (x > kField / 2) return x - kField;
    if (x < -kField / 2) return x + kField;
    return x;
}

struct PairCounts {
    long begun = 0, ended = 0;
    size_t inTouch = 0;
};

// The bullets on the library alone: the same moves, the same bodies, the same pair reading.
struct DirectShots {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btSphereShape sphere{kShotRadius};
    btBoxShape box{btVector3(kVolumeHalf, kVolumeHalf, kVolumeHalf)};
    std::vector<std::unique_ptr<btCollisionObject>> volumes;
    std::vector<std::unique_ptr<btRigidBody>> shots;
    std::vector<btVector3> velocity;
    std::vector<int> hitsOf;  // reports each object received, by user index
    using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
    std::vector<Pair> pairs, now;
    PairCounts counts;
    DirectShots() {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        for (int i = 0; i < kVolumes; ++i) {
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(&box);
            co->setWorldTransform(btTransform(btQuaternion::getIdentity(), volumeAt(i)));
            co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            co->setUserIndex(int(hitsOf.size()));
            hitsOf.push_back(0);
            dynamics.addCollisionObject(co.get(), 1 << kVolumeLayer, ~0);
            volumes.push_back(std::move(co));
        }
        for (int i = 0; i < kShots; ++i) {
            const ShotStart s = shotStart(i);
            btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &sphere, btVector3(0, 0, 0));
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), s.position);
            auto b = std::make_unique<btRigidBody>(info);
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setSleepingThresholds(0.05f, 0.05f);
            b->setUserIndex(int(hitsOf.size()));
            hitsOf.push_back(0);
            dynamics.addRigidBody(b.get(), 1 << kShotLayer, 1 << kVolumeLayer);
            velocity.push_back(s.velocity);
            shots.push_back(std::move(b));
        }
    }
    void run() {
        for (int i = 0; i < kShots; ++i) {
            btRigidBody& b = *shots[size_t(i)];
            const btVector3 p = b.getWorldTransform().getOrigin() + velocity[size_t(i)] * kDt;
            const btTransform t(btQuaternion::getIdentity(), btVector3(wrap(p.x()), p.y(), wrap(p.z())));
            b.setWorldTransform(t);
            b.setInterpolationWorldTransform(t);
            b.activate(true);
        }
        // As the engine does: trigger points are found afresh each step (kept ones go stale).
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) dispatcher.getManifoldByIndexInternal(i)->clearManifold();
        dynamics.stepSimulation(kDt, 0, kDt);
        now.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            bool touching = false;
            for (int k = 0; k < m->getNumContacts() && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= 0.0f;
            if (!touching) continue;
            Pair p{m->getBody0(), m->getBody1()};
            if (p.second < p.first) std::swap(p.first, p.second);
            now.push_back(p);
        }
        std::sort(now.begin(), now.end());
        size_t i = 0, j = 0;
        auto report = [&](const Pair& p, bool begin) {
            ++hitsOf[size_t(p.first->getUserIndex())];
            ++hitsOf[size_t(p.second->getUserIndex())];
            ++(begin ? counts.begun : counts.ended);
        };
        while (i < now.size() || j < pairs.size()) {
            if (j == pairs.size() || (i < now.size() && now[i] < pairs[j])) report(now[i++], true);
            else if (i == now.size() || pairs[j] < now[i]) report(pairs[j++], false);
            else ++i, ++j;
        }
        std::swap(pairs, now);
        counts.inTouch = pairs.size();
    }
};

// A bullet: moves its object each step and counts what it flies into.
struct Shot : eng::Component, eng::ContactListener {
    eng::Vec3 velocity{0.0f};
    int hits = 0;
    static inline PairCounts* counts = nullptr;
    void onStep() override {
        const eng::Vec3 p = object()->position() + velocity * kDt;
        object()->setPosition({wrap(p.x), p.y, wrap(p.z)});
    }
    void onOverlapBegin(const eng::Contact&) override {
        ++hits;
        ++counts->begun;
    }
    void onOverlapEnd(const eng::Contact&) override {
        ++hits;
        ++counts->ended;
    }
};

// A volume: counts the bullets that pass through it.
struct Volume : eng::Component, eng::ContactListener {
    int hits = 0;
    void onOverlapBegin(const eng::Contact&) override { ++hits; }
    void onOverlapEnd(const eng::Contact&) override { ++hits; }
};

struct EngineShots {
    std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
    std::unique_ptr<eng::PhysicsWorld> physics = std::make_unique<eng::PhysicsWorld>(*world);
    PairCounts counts;
    EngineShots() {
        eng::timeState() = eng::TimeState{};
        Shot::counts = &counts;
        physics->setLayersTouch(kShotLayer, kShotLayer, false);
        auto v = [](const btVector3& b) { return eng::Vec3(b.x(), b.y(), b.z()); };
        for (int i = 0; i < kVolumes; ++i) {
            eng::SceneObject* o = world->createObject("Volume");
            o->setLayer(kVolumeLayer);
            o->setPosition(v(volumeAt(i)));
            auto* c = o->addComponent<eng::Collider>();
            c->size = eng::Vec3(2.0f * kVolumeHalf);
            c->trigger = true;
            o->addComponent<Volume>();
        }
        for (int i = 0; i < kShots; ++i) {
            const ShotStart s = shotStart(i);
            eng::SceneObject* o = world->createObject("Shot");
            o->setLayer(kShotLayer);
            o->setPosition(v(s.position));
            auto* c = o->addComponent<eng::Collider>();
            c->shape = eng::ShapeKind::Sphere;
            c->radius = kShotRadius;
            c->trigger = true;
            o->addComponent<eng::Body>()->kinematic = true;
            o->addComponent<Shot>()->velocity = v(s.velocity);
        }
    }
    ~EngineShots() {
        while (world->rootCount()) world->destroyNow(world->rootAt(world->rootCount() - 1));
    }
    void run() {
        world->frame(kDt);  // exactly one fixed step
        counts.inTouch = physics->pairCount();
    }
};

void BM_KinematicBullets(benchmark::State& state) {
    EngineShots engine;
    DirectShots direct;
    for (int i = 0; i < 20; ++i) {
        engine.run();
        direct.run();
    }
    using clock = std::chrono::steady_clock;
    double engineSeconds = 0, directSeconds = 0;
    long n = 0;
    size_t mismatchedSteps = 0;
    for (auto _ : state) {
        const bool engineFirst = (n & 1) == 0;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = clock::now();
            if ((k == 0) == engineFirst) engine.run();
            else direct.run();
            const double s = std::chrono::duration<double>(clock::now() - t0).count();
            ((k == 0) == engineFirst ? engineSeconds : directSeconds) += s;
        }
        mismatchedSteps += engine.counts.inTouch != direct.counts.inTouch;
        ++n;
    }
    state.counters["engine_us"] = engineSeconds / double(n) * 1e6;
    state.counters["bullet_us"] = directSeconds / double(n) * 1e6;
    state.counters["ratio"] = engineSeconds / directSeconds;
    // Pairs: begun over the whole run (warm-up included), in touch after the last step, and the
    // number of timed steps whose in-touch counts differ (0 when every pair is reported).
    state.counters["engine_begun"] = double(engine.counts.begun);
    state.counters["bullet_begun"] = double(direct.counts.begun);
    state.counters["engine_touch"] = double(engine.counts.inTouch);
    state.counters["bullet_touch"] = double(direct.counts.inTouch);
    state.counters["steps_differ"] = double(mismatchedSteps);
}
void BM_QueriesAmongBullets(benchmark::State& state) {
    EngineShots engine;
    for (int i = 0; i < 20; ++i) engine.run();
    const eng::QueryFilter all{~0u, true};
    size_t found = 0;
    int k = 0;
    for (auto _ : state) {
        const float across = -kField / 2 + 4.0f + 8.0f * float(k % 10);
        found += engine.physics->rayCastAll({-kField / 2, 0, across}, {1, 0, 0}, kField, all).size();
        found += engine.physics->overlapSphere({across, 0, across}, 5.0f, all).size();
        ++k;
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["hits_per_query"] = double(found) / double(state.iterations() * 2);
}
// The game's bullets: zdd components from the player's pool, hits delivered to a boss.
struct Relauncher : eng::Component {
    std::vector<ShotStart> lanes;
    long launched = 0;
    void onStep() override {
        Player* p = Player::_Player.get();
        while (eng::SceneObject* b = p->jn.take()) {
            ++launched;
            const int lane = b->getComponent<LaneOf>()->lane;
            const ShotStart& s = lanes[size_t(lane)];
            b->setPosition({s.position.x(), s.position.y(), s.position.z()});
            b->setActive(true);  // arms: range start here
            const eng::Vec3 v(s.velocity.x(), s.velocity.y(), s.velocity.z());
            b->setRotation(eng::lookRotation(v));
            b->getComponent<zdd>()->Speed = glm::length(v);
        }
    }
    struct LaneOf : eng::Component {
        int lane = 0;
    };
};

struct GameShots {
    eng::Runtime rt{"", &registerGameTypes};
    PairCounts counts;
    BosB* boss = nullptr;
    Relauncher* launcher = nullptr;
    explicit GameShots(bool hits) {
        eng::timeState() = eng::TimeState{};
        eng::World& w = rt.world();
        eng::SceneObject* pl = w.createObject("Player");
        pl->addComponent<Player>();
        eng::SceneObject* b = w.createObject("Boss");
        boss = b->addComponent<BosB>();
        boss->Blood = boss->CurBlood = 2000000000;
        launcher = w.createObject("Launcher")->addComponent<Relauncher>();
        auto v = [](const btVector3& x) { return eng::Vec3(x.x(), x.y(), x.z()); };
        for (int i = 0; i < kVolumes; ++i) {
            eng::SceneObject* o = w.createObject("Volume");
            if (hits) o->setTag("bos");
            o->setLayer(kVolumeLayer);
            o->setPosition(v(volumeAt(i)));
            auto* c = o->addComponent<eng::Collider>();
            c->size = eng::Vec3(2.0f * kVolumeHalf);
            c->trigger = true;
        }
        rt.physics().setLayersTouch(kShotLayer, kShotLayer, false);
        for (int i = 0; i < kShots; ++i) {
            const ShotStart s = shotStart(i);
            launcher->lanes.push_back(s);
            eng::SceneObject* o = w.createObject("Shot");
            o->setTag("zd");
            o->setLayer(kShotLayer);
            o->setActive(false);
            o->setPosition(v(s.position));
            auto* c = o->addComponent<eng::Collider>();
            c->shape = eng::ShapeKind::Sphere;
            c->radius = kShotRadius;
            c->trigger = true;
            o->addComponent<eng::Body>()->kinematic = true;
            o->addComponent<zdd>()->distance = kField;
            o->addComponent<Relauncher::LaneOf>()->lane = i;
            Player::_Player->jn.push(o);
        }
    }
    long allocs = 0;  // allocations made inside run()
    size_t live = 0;  // bullets in flight after the last step
    void run() {
        const int before = boss->CurBlood;
        const long a0 = allocationsSoFar();
        rt.world().frame(kDt);  // one fixed step: launches, moves, hits, retirements
        allocs += allocationsSoFar() - a0;
        counts.begun += (before - boss->CurBlood) / 100;
        counts.inTouch = rt.physics().pairCount();
        live = size_t(kShots) - Player::_Player->jn.size();
    }
};

void BM_GameBullets(benchmark::State& state) {
    GameShots game(state.range(0) != 0);
    DirectShots direct;
    for (int i = 0; i < 20; ++i) {
        game.run();
        direct.run();
    }
    using clock = std::chrono::steady_clock;
    double gameSeconds = 0, directSeconds = 0;
    double gameLive = 0, gameTouch = 0, directTouch = 0;  // summed over the steps
    long n = 0;
    const long hitsBefore = game.counts.begun;
    const size_t buildsBefore = game.rt.physics().buildCount();
    const long allocsBefore = game.allocs, launchedBefore = game.launcher->launched;
    for (auto _ : state) {
        const bool gameFirst = (n & 1) == 0;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = clock::now();
            if ((k == 0) == gameFirst) game.run();
            else direct.run();
            const double s = std::chrono::duration<double>(clock::now() - t0).count();
            ((k == 0) == gameFirst ? gameSeconds : directSeconds) += s;
        }
        gameLive += double(game.live);
        gameTouch += double(game.counts.inTouch);
        directTouch += double(direct.counts.inTouch);
        ++n;
    }
    state.counters["game_us"] = gameSeconds / double(n) * 1e6;
    state.counters["bullet_us"] = directSeconds / double(n) * 1e6;
    state.counters["ratio"] = gameSeconds / directSeconds;
    // What each side had to do a step: bullets in flight and bullet-volume pairs touching. The
    // game retires a bullet on its first entry and relaunches it, so fewer of its pairs last;
    // ratio_per_bullet scales each side's time by its own bullets in flight.
    state.counters["game_live"] = gameLive / double(n);
    state.counters["bullet_live"] = double(kShots);
    state.counters["game_touch"] = gameTouch / double(n);
    state.counters["bullet_touch"] = directTouch / double(n);
    state.counters["ratio_per_bullet"] =
        gameLive > 0 ? (gameSeconds / (gameLive / double(n))) / (directSeconds / double(kShots)) : 0.0;
    state.counters["hits_per_step"] = double(game.counts.begun - hitsBefore) / double(n);
    state.counters["live"] = double(kShots) - double(Player::_Player->jn.size());
    // Colliders built again a step (0: a relaunched bullet's collider goes back as it was built).
    state.counters["builds_per_step"] = double(game.rt.physics().buildCount() - buildsBefore) / double(n);
    // Allocations in the game's steps for each bullet taken from the pool and launched (target 0).
    const long launched = game.launcher->launched - launchedBefore;
    state.counters["shots_per_step"] = double(launched) / double(n);
    state.counters["allocs_per_shot"] = launched ? double(game.allocs - allocsBefore) / double(launched) : 0.0;
}
BENCHMARK(BM_GameBullets)
    ->ArgName("hits")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(9)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_QueriesAmongBullets)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_KinematicBullets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(9)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
