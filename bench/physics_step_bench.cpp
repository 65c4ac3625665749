// One physics step with 1,000 moving bodies and 200 trigger volumes, through the engine layer
// (sync of code moves, the step, pose write-back, contact and overlap reports) against the same
// bodies stepped on the physics library directly, in one run. Prints engine_us, bullet_us and
// their ratio (target: at most 1.25).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Time.h"
#include "core/World.h"
#include "physics/Physics.h"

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

// Steps both scenes once per iteration and times each side on its own clock, since the library's
// own timing covers the pair together.
void BM_PhysicsStep(benchmark::State& state) {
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
        // On even iterations the engine runs at k = 0 and the library at k = 1; on odd ones the
        // comparison flips and the library goes first. The same expression picks the timer, so the
        // two must be changed together.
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
// The fixed count gives 30 s of simulated time per side, so runs are compared over the same
// stretch of motion.
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
