// Physics through the engine layer: reports of contacts and overlaps, forces for one step,
// gravity per body, the layer matrix, and code moving bodies.
#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "physics/Physics.h"

using namespace eng;

namespace {

// Added to an object, this component also serves as its contact listener and logs that object's
// side of each pair in order of arrival. The name, tag and layer in a report belong to the other
// object, so the gate's log names the faller and the faller's log names the gate.
struct Recorder : Component, ContactListener {
    struct Report {
        std::string kind, name, tag;
        int layer;
    };
    std::vector<Report> reports;
    void onContactBegin(const Contact& c) override { reports.push_back({"contact+", c.name, c.tag, c.layer}); }
    void onContactEnd(const Contact& c) override { reports.push_back({"contact-", c.name, c.tag, c.layer}); }
    void onOverlapBegin(const Contact& c) override { reports.push_back({"overlap+", c.name, c.tag, c.layer}); }
    void onOverlapEnd(const Contact& c) override { reports.push_back({"overlap-", c.name, c.tag, c.layer}); }
    // Adds up whole-string comparisons, so the sign matters: "contact+" counts beginnings and
    // leaves "contact-" out.
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& r : reports) n += r.kind == kind;
        return n;
    }
};

struct PhysicsFixture : ::testing::Test {
    PhysicsFixture() {
        registerPhysicsTypes();
        // The clock is global state shared by the tests in this process, so it is reset before a
        // world starts stepping.
        timeState() = TimeState{};
        world = std::make_unique<World>();
        // PhysicsWorld is built on a reference to the world, so the world has to exist first and
        // outlive it.
        physics = std::make_unique<PhysicsWorld>(*world);
    }
    // Objects go first, last root to first, while the physics they are registered with still
    // exists. Then the physics goes, and last the world it refers to.
    ~PhysicsFixture() override {
        while (world->rootCount()) world->destroyNow(world->rootAt(world->rootCount() - 1));
        physics.reset();
        world.reset();
    }
    // Makes a collider without a Body, so it stays where it is put. The size is the full extent
    // around the centre: height 1 at y = -0.5 puts the top at y = 0.
    SceneObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        SceneObject* o = world->createObject(name);
        o->setPosition(pos);
        auto* c = o->addComponent<Collider>();
        c->shape = ShapeKind::Box;
        c->size = size;
        c->trigger = trigger;
        return o;
    }
    // Makes a sphere of radius 0.5 with a Body, so it rests with its centre 0.5 above a surface.
    // Gravity is on unless the caller turns it off.
    SceneObject* ball(const std::string& name, Vec3 pos, float mass = 1.0f, bool gravity = true) {
        SceneObject* o = world->createObject(name);
        o->setPosition(pos);
        auto* c = o->addComponent<Collider>();
        c->shape = ShapeKind::Sphere;
        c->radius = 0.5f;
        auto* b = o->addComponent<Body>();
        b->mass = mass;
        b->gravity = gravity;
        return o;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world->frame(0.02f);  // one fixed step a frame
    }
    std::unique_ptr<World> world;
    std::unique_ptr<PhysicsWorld> physics;
};

TEST_F(PhysicsFixture, FallingThroughATriggerReportsOneEntryAndOneExitToBothSides) {
    // The gate spans y from -0.5 to 0.5. With its radius of 0.5 the ball starts to overlap when
    // its centre drops to 1.0 and leaves at -1.0, roughly 0.64 s and 0.9 s into the fall.
    SceneObject* gate = box("Gate", {0, 0, 0}, {4, 1, 4}, true);
    auto* gateLog = gate->addComponent<Recorder>();
    SceneObject* faller = ball("Faller", {0, 3, 0});
    faller->setTag("Player");
    faller->setLayer(3);
    auto* fallerLog = faller->addComponent<Recorder>();
    steps(150);  // 3 s: well through the gate
    // Checked first because the exit counts below mean something only if the ball really got past
    // the gate.
    ASSERT_LT(faller->position().y, -3.0f);
    EXPECT_EQ(gateLog->count("overlap+"), 1);
    EXPECT_EQ(gateLog->count("overlap-"), 1);
    EXPECT_EQ(gateLog->count("contact+"), 0);
    ASSERT_FALSE(gateLog->reports.empty());
    EXPECT_EQ(gateLog->reports[0].name, "Faller");
    EXPECT_EQ(gateLog->reports[0].tag, "Player");
    EXPECT_EQ(gateLog->reports[0].layer, 3);
    EXPECT_EQ(fallerLog->count("overlap+"), 1);
    EXPECT_EQ(fallerLog->count("overlap-"), 1);
    EXPECT_EQ(fallerLog->reports[0].name, "Gate");
}

TEST_F(PhysicsFixture, LandingReportsOneContactWithTheGroundsLayer) {
    SceneObject* ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    ground->setLayer(8);
    SceneObject* faller = ball("Faller", {0, 2, 0});
    auto* log = faller->addComponent<Recorder>();
    // The fall of 1.5 units takes about 0.55 s of these 4 s. The ball then lies on the ground for
    // the rest, so a contact reported again on later steps, or one that flickers, would show in
    // the counts.
    steps(200);
    EXPECT_NEAR(faller->position().y, 0.5f, 0.05f);  // resting on the ground
    EXPECT_EQ(log->count("contact+"), 1);
    EXPECT_EQ(log->count("contact-"), 0);
    ASSERT_EQ(log->reports.size(), 1u);
    EXPECT_EQ(log->reports[0].layer, 8);
}

// Semi-implicit integration: a step changes the velocity by (F/m)·dt (a force) or J/m (an
// impulse), then moves by the new velocity · dt. Without gravity or damping the body then
// coasts, so after n steps it has moved Δv·dt·n.
TEST_F(PhysicsFixture, ForceAndImpulseForOneStepMoveByTheClosedForm) {
    // Traced through the formula: 10/2·0.02 gives 0.1 and a move of 0.05 in 0.5 s; -300/3·0.02
    // gives -2 and a move of -1. The impulses 4/2 and 1/0.5 both give 2 and a move of 1.
    struct Case {
        bool impulse;
        Vec3 push;
        float mass;
    } cases[] = {{false, {10, 0, 0}, 2.0f}, {false, {0, 0, -300}, 3.0f}, {true, {4, 0, 0}, 2.0f}, {true, {0, 1, 1}, 0.5f}};
    const float dt = 0.02f;
    const int n = 25;
    for (auto& c : cases) {
        SceneObject* o = ball("Pushed", {0, 0, 0}, c.mass, false);
        // Without gravity this step leaves the body at rest at the origin, so the final position
        // equals the distance moved.
        steps(1);
        auto* b = o->getComponent<Body>();
        if (c.impulse) b->applyImpulse(c.push);
        else b->applyForce(c.push);
        // The push acts in the first of these steps, which already moves by the new velocity, so
        // all 25 count. A force that stayed on would carry the first case 0.65 instead of 0.05.
        steps(n);
        const Vec3 dv = c.impulse ? c.push / c.mass : c.push / c.mass * dt;
        const Vec3 expected = dv * dt * float(n);
        // The fixed part of the tolerance serves the axes where nothing should move; the relative
        // part grows with the distance.
        EXPECT_NEAR(o->position().x, expected.x, 1e-3f + 1e-3f * std::abs(expected.x)) << c.impulse;
        EXPECT_NEAR(o->position().y, expected.y, 1e-3f + 1e-3f * std::abs(expected.y)) << c.impulse;
        EXPECT_NEAR(o->position().z, expected.z, 1e-3f + 1e-3f * std::abs(expected.z)) << c.impulse;
        // The next ball starts at the same origin and would collide with this one if it stayed.
        world->destroyNow(o);
    }
}

TEST_F(PhysicsFixture, GravityIsSwitchedPerBody) {
    SceneObject* floating = ball("Floating", {0, 0, 0}, 1.0f, false);
    // Five units to the side, so the two balls never touch.
    SceneObject* falling = ball("Falling", {5, 0, 0}, 1.0f, true);
    const int n = 50;
    steps(n);
    EXPECT_FLOAT_EQ(floating->position().y, 0.0f);
    // Semi-implicit Euler under g: y_n = -g·dt²·n(n+1)/2.
    const float g = 9.81f, dt = 0.02f;
    // For 50 steps this gives about -5.003. The continuous formula g·t²/2 would give -4.905, far
    // outside the tolerance, so the check also pins down the order of integration.
    EXPECT_NEAR(falling->position().y, -g * dt * dt * n * (n + 1) / 2.0f, 1e-3f);
    // Off in flight: the body keeps its speed and stops speeding up.
    falling->getComponent<Body>()->setGravity(false);
    // After 50 steps the speed is about -9.81, so the ten steps below should add about -1.96.
    const float v = falling->getComponent<Body>()->velocity().y;
    const float y0 = falling->position().y;
    steps(10);
    EXPECT_NEAR(falling->position().y, y0 + v * dt * 10, 1e-3f);
    // And on again for the one that floated.
    floating->getComponent<Body>()->setGravity(true);
    steps(10);
    // Ten steps from rest give about -0.22, so the bound leaves room.
    EXPECT_LT(floating->position().y, -0.1f);
}

TEST_F(PhysicsFixture, LayersThatDoNotTouchPassThroughEachOtherSilently) {
    SceneObject* ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    ground->setLayer(8);
    SceneObject* ghost = ball("Ghost", {0, 2, 0});
    ghost->setLayer(9);
    auto* log = ghost->addComponent<Recorder>();
    physics->setLayersTouch(8, 9, false);
    // Set as (8, 9) and read as (9, 8): the matrix is symmetric.
    EXPECT_FALSE(physics->layersTouch(9, 8));
    steps(100);
    // A ball stopped by the ground would rest at 0.5, so a height below -1 shows that it went
    // through.
    EXPECT_LT(ghost->position().y, -1.0f);
    EXPECT_TRUE(log->reports.empty());
}

TEST_F(PhysicsFixture, CodeMovesTeleportAndReparentingKeepsTheWorldPlace) {
    SceneObject* o = ball("Mover", {0, 0, 0}, 1.0f, false);
    o->getComponent<Body>()->setVelocity({1, 0, 0});
    steps(10);
    EXPECT_NEAR(o->position().x, 0.2f, 1e-4f);
    o->setPosition({10, 5, 0});  // code puts it elsewhere: the body starts there, keeping its speed
    steps(10);
    EXPECT_NEAR(o->position().x, 10.2f, 1e-4f);
    EXPECT_NEAR(o->position().y, 5.0f, 1e-4f);
    // Re-parented under a turned, moved platform: the world place stays, and so does the body's.
    SceneObject* platform = world->createObject("Platform");
    platform->setPosition({3, 1, 0});
    platform->setEuler({0, 90, 0});
    // Stopped first, so that any later movement can come only from the change of parent or from
    // the platform.
    o->getComponent<Body>()->setVelocity({0, 0, 0});
    steps(1);
    const Vec3 before = o->position();
    ASSERT_TRUE(o->setParent(platform));
    // Several steps, so that a body left at a stale place would have time to pull the object away.
    steps(5);
    EXPECT_NEAR(glm::length(o->position() - before), 0.0f, 1e-4f);
    // Moving the platform carries the child's body with it.
    platform->setPosition({3, 2, 0});
    steps(1);
    // The child has a body of its own, yet the platform's rise from 1 to 2 must reach it in a
    // single step.
    EXPECT_NEAR(o->position().y, before.y + 1.0f, 1e-4f);
}

TEST_F(PhysicsFixture, EachShapeRestsAtItsExtentOnBoxAndMeshGround) {
    struct Case {
        // Half the height times the scale: the capsule's 1.8 includes its round ends, giving 0.9,
        // or 0.45 at half scale. The box keeps its default size, which rests at 0.5 and at 1.0
        // when doubled.
        ShapeKind shape;
        float scale;
        float restY;  // centre height at rest on a ground whose top is y = 0
    } cases[] = {{ShapeKind::Sphere, 1, 0.5f}, {ShapeKind::Capsule, 1, 0.9f}, {ShapeKind::Box, 1, 0.5f},
                 {ShapeKind::Box, 2, 1.0f}, {ShapeKind::Capsule, 0.5f, 0.45f}};
    for (bool meshGround : {false, true}) {
        SceneObject* ground = world->createObject("Ground");
        auto* g = ground->addComponent<Collider>();
        if (meshGround) {
            g->shape = ShapeKind::Mesh;
            g->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
            // Wound so that both triangle normals point up, towards the falling shapes.
            g->triangles = {0, 2, 1, 0, 3, 2};
        } else {
            ground->setPosition({0, -0.5f, 0});
            g->size = {20, 1, 20};
        }
        for (auto& c : cases) {
            SceneObject* o = world->createObject("Faller");
            o->setPosition({0, 2, 0});
            o->setLocalScale(Vec3(c.scale));
            auto* col = o->addComponent<Collider>();
            col->shape = c.shape;
            col->radius = 0.4f;
            col->height = 1.8f;
            if (c.shape == ShapeKind::Sphere) col->radius = 0.5f;
            // Without the lock a capsule could topple and rest on its side, at its radius instead
            // of half its height.
            o->addComponent<Body>()->lockRotation = true;
            steps(150);
            EXPECT_NEAR(o->position().y, c.restY, 0.03f) << int(c.shape) << " x" << c.scale << (meshGround ? " on a mesh" : " on a box");
            // Removed so that the next shape lands on the ground and not on this one.
            world->destroyNow(o);
        }
        world->destroyNow(ground);
    }
}

TEST_F(PhysicsFixture, ASwitchedOffColliderEndsItsPairsWithoutReports) {
    SceneObject* gate = box("Gate", {0, 0, 0}, {4, 4, 4}, true);
    auto* gateLog = gate->addComponent<Recorder>();
    // Starts inside the gate and has no gravity, so the overlap begins and lasts without any
    // movement.
    SceneObject* inside = ball("Inside", {0, 0, 0}, 1.0f, false);
    steps(2);
    ASSERT_EQ(gateLog->count("overlap+"), 1);
    inside->setActive(false);
    steps(2);
    EXPECT_EQ(gateLog->count("overlap-"), 0);
    // The pair itself must be gone, not just its exit report.
    EXPECT_EQ(physics->pairCount(), 0u);
    inside->setActive(true);  // back inside: a new entry
    steps(2);
    EXPECT_EQ(gateLog->count("overlap+"), 2);
}

// A part of a body (a collider on a descendant) whose body is destroyed is a fixed collider from
// then on: its pair with a fixed volume ends, as any pair of two fixed colliders does, and it
// moves with code as a fixed collider may, meeting no other fixed one.
TEST_F(PhysicsFixture, APartWhoseBodyIsDestroyedIsFixedFromThenOn) {
    SceneObject* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* zoneLog = zone->addComponent<Recorder>();
    SceneObject* cart = world->createObject("Cart");
    cart->addComponent<Body>()->kinematic = true;
    SceneObject* bumper = box("Bumper", {0, 0, 0}, {1, 1, 1});
    bumper->setParent(cart);
    steps(2);
    ASSERT_EQ(zoneLog->count("overlap+"), 1);
    world->destroy(cart->getComponent<Body>());
    steps(2);
    EXPECT_EQ(zoneLog->count("overlap-"), 1);
    EXPECT_EQ(physics->pairCount(), 0u);
    bumper->setPosition({0.5f, 0, 0});
    steps(2);
    EXPECT_EQ(zoneLog->count("overlap+"), 1);
    EXPECT_EQ(physics->pairCount(), 0u);
}

TEST_F(PhysicsFixture, AKinematicBodyIsNotPushedAndMeshesAreChecked) {
    SceneObject* k = ball("Kinematic", {0, 0, 0});
    // Gravity is still on for this ball; a dynamic one would be about 0.82 lower after 20 steps.
    k->getComponent<Body>()->kinematic = true;
    steps(20);
    EXPECT_FLOAT_EQ(k->position().y, 0.0f);

    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    SceneObject* bad = world->createObject("BadMesh");
    auto* c = bad->addComponent<Collider>();
    c->shape = ShapeKind::Mesh;
    c->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow the indices 0 to 2, so 7 is out of range.
    c->triangles = {0, 1, 7};
    steps(3);
    int said = 0;
    for (auto& l : capture->lines()) said += l.find("\"/BadMesh\": triangle index 7") != std::string::npos;
    // Three steps but one message: the bad mesh is not reported again on each step.
    EXPECT_EQ(said, 1);
    // The log is global, so the sink is taken off here or it would go on collecting after this
    // test.
    log().removeSink(capture);
}

}  // namespace

// Bullets: kinematic spheres that a component moves each step through a row of trigger boxes.
struct Flier : Component {
    Vec3 velocity{0.0f};
    void onStep() override { object()->setPosition(object()->position() + velocity * time::fixedDelta()); }
};

TEST_F(PhysicsFixture, KinematicBodiesAreBuiltOnceAndReportEveryPairOfTheirFlight) {
    const float half = 1.0f, r = 0.25f;
    const float volumeX[] = {0, 4, 8, 12, 16};
    std::vector<Recorder*> volumeLogs;
    for (float x : volumeX) volumeLogs.push_back(box("Volume", {x, 0, 0}, Vec3(2 * half), true)->addComponent<Recorder>());
    // Lanes well inside the boxes' depth; starts and speeds keep every step at least 0.02 from
    // touching, so the expected overlaps are exact: |x - centre| < half + r.
    struct Lane {
        float z, x0, speed;
    } lanes[] = {{0, -3.03f, 5}, {0.5f, -2.97f, 5}, {-0.6f, -6.04f, 10}, {0.2f, -3.96f, 10}, {-0.3f, -2.52f, 15}};
    std::vector<SceneObject*> fliers;
    std::vector<Recorder*> logs;
    physics->setLayersTouch(5, 5, false);  // bullets pass through each other
    for (auto& l : lanes) {
        SceneObject* o = ball("Flier", {l.x0, 0, l.z});
        o->setLayer(5);
        o->getComponent<Collider>()->radius = r;
        o->getComponent<Collider>()->trigger = true;
        o->getComponent<Body>()->kinematic = true;
        o->addComponent<Flier>()->velocity = {l.speed, 0, 0};
        logs.push_back(o->addComponent<Recorder>());
        fliers.push_back(o);
    }
    const size_t colliders = std::size(volumeX) + std::size(lanes);
    for (int step = 1; step <= 220; ++step) {
        steps(1);
        size_t expected = 0;
        for (SceneObject* f : fliers)
            for (float x : volumeX) expected += std::fabs(f->position().x - x) < half + r;
        std::string where;  // each flier's x and how many volumes it was told it is in
        for (size_t i = 0; i < fliers.size(); ++i)
            where += " " + std::to_string(fliers[i]->position().x) + ":" +
                     std::to_string(logs[i]->count("overlap+") - logs[i]->count("overlap-"));
        ASSERT_EQ(physics->pairCount(), expected) << "step " << step << where;
        ASSERT_EQ(physics->buildCount(), colliders) << "step " << step;
    }
    // Each flier went through every volume: one entry and one exit each, to both sides.
    for (size_t i = 0; i < fliers.size(); ++i) {
        ASSERT_GT(fliers[i]->position().x, 18.0f);
        EXPECT_EQ(logs[i]->count("overlap+"), 5) << i;
        EXPECT_EQ(logs[i]->count("overlap-"), 5) << i;
    }
    for (Recorder* v : volumeLogs) {
        EXPECT_EQ(v->count("overlap+"), int(std::size(lanes)));
        EXPECT_EQ(v->count("overlap-"), int(std::size(lanes)));
    }
    // Changing the flag builds that body again, once.
    fliers[0]->getComponent<Body>()->kinematic = false;
    fliers[0]->getComponent<Body>()->gravity = false;
    steps(3);
    EXPECT_EQ(physics->buildCount(), colliders + 1);
}

// A pooled bullet: switched off where it hit, moved, switched on again elsewhere. Its collider
// goes back as it was built, and its pairs are reported as for any collider: the old one ends
// without reports, the new one begins and ends with reports to both sides.
TEST_F(PhysicsFixture, AColliderSwitchedOffAndOnIsNotBuiltAgainAndReportsItsPairs) {
    SceneObject* a = box("A", {0, 0, 0}, Vec3(2), true);
    SceneObject* b = box("B", {10, 0, 0}, Vec3(2), true);
    auto* aLog = a->addComponent<Recorder>();
    auto* bLog = b->addComponent<Recorder>();
    SceneObject* shot = ball("Shot", {0, 0, 0});
    shot->getComponent<Collider>()->radius = 0.25f;
    shot->getComponent<Collider>()->trigger = true;
    shot->getComponent<Body>()->kinematic = true;
    auto* shotLog = shot->addComponent<Recorder>();
    struct Case {
        const char* name;
        bool wholeObject;  // the object switched off (a pool), or only the collider
        int stepsOff;      // steps taken while off (0: off and on between two steps)
    } cases[] = {{"object, off one step", true, 1}, {"object, off and on at once", true, 0},
                 {"collider, off three steps", false, 3}, {"collider, off and on at once", false, 0}};
    steps(2);
    const size_t builds = physics->buildCount();
    ASSERT_EQ(builds, 3u);
    auto setOn = [&](const Case& c, bool on) {
        if (c.wholeObject) shot->setActive(on);
        else shot->getComponent<Collider>()->setEnabled(on);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shot->setPosition({0, 0, 0});
        steps(2);
        ASSERT_EQ(physics->pairCount(), 1u);
        const int aEnds = aLog->count("overlap-"), shotEnds = shotLog->count("overlap-");
        const int bBegins = bLog->count("overlap+"), shotBegins = shotLog->count("overlap+");
        setOn(c, false);
        steps(c.stepsOff);
        shot->setPosition({10, 0, 0});
        setOn(c, true);
        steps(2);
        EXPECT_EQ(physics->buildCount(), builds);
        EXPECT_EQ(aLog->count("overlap-"), aEnds);  // the pair it had when it went off: no report
        EXPECT_EQ(shotLog->count("overlap-"), shotEnds);
        EXPECT_EQ(bLog->count("overlap+"), bBegins + 1);
        EXPECT_EQ(shotLog->count("overlap+"), shotBegins + 1);
        EXPECT_EQ(physics->pairCount(), 1u);
        shot->setPosition({5, 0, 0});  // out of B: an ordinary end, to both sides
        steps(1);
        EXPECT_EQ(bLog->count("overlap-"), bBegins + 1);
        EXPECT_EQ(shotLog->count("overlap-"), shotEnds + 1);
        EXPECT_EQ(physics->pairCount(), 0u);
    }
    // A shape changed while off is built again, once, when switched on.
    shot->setActive(false);
    shot->getComponent<Collider>()->radius = 0.5f;
    shot->setActive(true);
    steps(2);
    EXPECT_EQ(physics->buildCount(), builds + 1);
}

// A small known scene for queries: a wall, a pillar, a trigger zone and a crate along the axes,
// and a mesh floor below. Layers: wall and crate 1, pillar 2, zone 3, floor 4.
struct QueryFixture : PhysicsFixture {
    QueryFixture() {
        box("Wall", {5, 0, 0}, {1, 4, 4})->setLayer(1);  // faces at x = 4.5 and 5.5
        SceneObject* pillar = world->createObject("Pillar");
        pillar->setPosition({10, 0, 0});
        pillar->setLayer(2);
        auto* p = pillar->addComponent<Collider>();
        p->shape = ShapeKind::Sphere;
        p->radius = 1.0f;                                    // surface from x = 9 to 11
        box("Zone", {15, 0, 0}, {2, 2, 2}, true)->setLayer(3);  // from x = 14
        SceneObject* crate = box("Crate", {0, 0, 6}, {2, 2, 2});  // faces at z = 5 and 7
        crate->setLayer(1);
        crate->addComponent<Body>()->gravity = false;
        SceneObject* floor = world->createObject("Floor");
        floor->setPosition({0, -3, 0});
        floor->setLayer(4);
        auto* f = floor->addComponent<Collider>();
        f->shape = ShapeKind::Mesh;
        f->vertices = {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}};
        f->triangles = {0, 2, 1, 0, 3, 2};
        steps(1);
    }
    static std::string names(const std::vector<Hit>& hits) {
        std::string s;
        for (auto& h : hits) s += (s.empty() ? "" : ",") + (h.object ? h.object->name() : std::string("?"));
        return s;
    }
};

constexpr std::uint32_t kAll = ~0u;
std::uint32_t layersOf(std::initializer_list<int> layers) {
    std::uint32_t m = 0;
    for (int l : layers) m |= 1u << l;
    return m;
}

TEST_F(QueryFixture, RaysFindTheNearestAndEveryColliderThroughTheFilter) {
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float maxDistance;
        QueryFilter filter;
        const char* nearest;  // "" for none
        float distance;
        Vec3 normal;
        const char* all;      // every hit, nearest first
    } cases[] = {
        {"along +x", {0, 0, 0}, {1, 0, 0}, 100, {kAll, false}, "Wall", 4.5f, {-1, 0, 0}, "Wall,Pillar"},
        {"with triggers", {0, 0, 0}, {1, 0, 0}, 100, {kAll, true}, "Wall", 4.5f, {-1, 0, 0}, "Wall,Pillar,Zone"},
        {"past the wall's layer", {0, 0, 0}, {1, 0, 0}, 100, {layersOf({2, 3}), true}, "Pillar", 9.0f, {-1, 0, 0}, "Pillar,Zone"},
        {"triggers left out", {0, 0, 0}, {1, 0, 0}, 100, {layersOf({3}), false}, "", 0, {}, ""},
        {"too short", {0, 0, 0}, {1, 0, 0}, 4.4f, {kAll, true}, "", 0, {}, ""},
        {"from behind", {20, 0, 0}, {-1, 0, 0}, 100, {kAll, false}, "Pillar", 9.0f, {1, 0, 0}, "Pillar,Wall"},
        {"down to the mesh", {0, 0, 0}, {0, -1, 0}, 10, {kAll, false}, "Floor", 3.0f, {0, 1, 0}, "Floor"},
        {"a body, unnormalised", {0, 0, 0}, {0, 0, 2}, 10, {kAll, false}, "Crate", 5.0f, {0, 0, -1}, "Crate"},
        {"slanted onto the wall", {0, 0, 0}, {1, 0.3f, 0}, 100, {layersOf({1}), false}, "Wall", 4.5f * std::sqrt(1.09f), {-1, 0, 0}, "Wall"},
        {"from inside the pillar", {10, 0, 0}, {1, 0, 0}, 100, {kAll, true}, "Zone", 4.0f, {-1, 0, 0}, "Zone"},
        {"from inside the wall", {5, 0, 0}, {1, 0, 0}, 100, {kAll, false}, "Pillar", 4.0f, {-1, 0, 0}, "Pillar"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Hit> hit = physics->rayCast(c.origin, c.direction, c.maxDistance, c.filter);
        const std::vector<Hit> all = physics->rayCastAll(c.origin, c.direction, c.maxDistance, c.filter);
        EXPECT_EQ(names(all), c.all);
        if (std::string(c.nearest).empty()) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        ASSERT_TRUE(hit->object);
        EXPECT_EQ(hit->object->name(), c.nearest);
        EXPECT_EQ(hit->collider.get(), hit->object->getComponent<Collider>());
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        const Vec3 expectedPoint = c.origin + glm::normalize(c.direction) * c.distance;
        EXPECT_NEAR(glm::length(hit->point - expectedPoint), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.0f, 1e-3f);
        ASSERT_FALSE(all.empty());
        EXPECT_NEAR(all[0].distance, hit->distance, 1e-3f);
    }
}

TEST_F(QueryFixture, OverlapsFindWhatReachesIntoASphereOrABox) {
    const Quat turned = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0));
    struct Case {
        const char* what;
        bool sphere;
        Vec3 center;
        float radius;  // sphere
        Vec3 half;     // box
        Quat rotation;
        QueryFilter filter;
        const char* found;  // deepest first
        float depth;        // of the first
        Vec3 normal;        // of the first
    } cases[] = {
        {"sphere on the wall", true, {3, 0, 0}, 2.0f, {}, {}, {kAll, false}, "Wall", 0.5f, {-1, 0, 0}},
        {"sphere in the open", true, {0, 0, 0}, 1.0f, {}, {}, {kAll, true}, "", 0, {}},
        {"sphere over pillar and zone", true, {12, 0, 0}, 2.9f, {}, {}, {kAll, true}, "Pillar,Zone", 1.9f, {1, 0, 0}},
        {"triggers left out", true, {12, 0, 0}, 2.9f, {}, {}, {kAll, false}, "Pillar", 1.9f, {1, 0, 0}},
        {"pillar's layer left out", true, {12, 0, 0}, 2.9f, {}, {}, {~layersOf({2}), true}, "Zone", 0.9f, {-1, 0, 0}},
        {"sphere on the crate", true, {0, 0, 3}, 2.5f, {}, {}, {layersOf({1}), false}, "Crate", 0.5f, {0, 0, -1}},
        {"box on the mesh floor", false, {0, -2.5f, 0}, 0, {1, 1, 1}, Quat(1, 0, 0, 0), {kAll, false}, "Floor", 0.5f, {0, 1, 0}},
        {"box short of the wall", false, {3.9f, 0, 0}, 0, {0.5f, 0.5f, 0.5f}, Quat(1, 0, 0, 0), {kAll, false}, "", 0, {}},
        {"turned box reaches the wall", false, {3.9f, 0, 0}, 0, {0.5f, 0.5f, 0.5f}, turned, {kAll, false}, "Wall", 0.5f * std::sqrt(2.0f) - 0.6f, {-1, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Hit> hits = c.sphere ? physics->overlapSphere(c.center, c.radius, c.filter)
                                               : physics->overlapBox(c.center, c.half, c.rotation, c.filter);
        EXPECT_EQ(names(hits), c.found);
        if (hits.empty()) continue;
        EXPECT_EQ(hits[0].collider.get(), hits[0].object->getComponent<Collider>());
        EXPECT_NEAR(hits[0].distance, c.depth, 0.02f);
        EXPECT_NEAR(glm::length(hits[0].normal - c.normal), 0.0f, 0.02f);
        // A sphere's deepest point of the collider is its surface point nearest the centre.
        if (c.sphere) {
            EXPECT_NEAR(glm::length(hits[0].point - c.center), c.radius - hits[0].distance, 0.02f);
        }
    }
}

TEST_F(QueryFixture, QueriesSeeCodesMovesAtOnceAndNothingSwitchedOff) {
    SceneObject* wall = world->find("Wall");
    wall->setPosition({5, 10, 0});  // lifted out of the way, no step since
    auto hit = physics->rayCast({0, 0, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "Pillar");
    EXPECT_EQ(names(physics->overlapSphere({5, 10, 0}, 0.1f)), "Wall");
    world->find("Pillar")->setActive(false);
    EXPECT_EQ(names(physics->rayCastAll({0, 0, 0}, {1, 0, 0}, 100, {kAll, true})), "Zone");
    // A hit kept past its collider's end reads empty references.
    hit = physics->rayCast({0, 0, 0}, {1, 0, 0}, 100, {kAll, true});
    ASSERT_TRUE(hit.has_value());
    world->destroyNow(world->find("Zone"));
    EXPECT_FALSE(hit->collider);
    EXPECT_FALSE(hit->object);
}

TEST_F(QueryFixture, QueriesThatAreNotQueriesSayWhyOnceAndFindNothing) {
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    const float nan = std::nanf("");
    EXPECT_FALSE(physics->rayCast({0, 0, 0}, {0, 0, 0}, 10).has_value());
    EXPECT_FALSE(physics->rayCast({0, 0, 0}, {0, 0, 0}, 10).has_value());
    EXPECT_TRUE(physics->rayCastAll({nan, 0, 0}, {1, 0, 0}, 10).empty());
    EXPECT_TRUE(physics->overlapSphere({3, 0, 0}, -1.0f).empty());
    EXPECT_TRUE(physics->overlapBox({3, 0, 0}, {1, nan, 1}).empty());
    EXPECT_FALSE(physics->rayCast({0, 0, 0}, {1, 0, 0}, 0).has_value());
    int rays = 0, spheres = 0, boxes = 0;
    for (auto& l : capture->lines()) {
        rays += l.find("ray cast needs") != std::string::npos;
        spheres += l.find("overlap sphere needs") != std::string::npos;
        boxes += l.find("overlap box needs") != std::string::npos;
    }
    EXPECT_EQ(rays, 1);
    EXPECT_EQ(spheres, 1);
    EXPECT_EQ(boxes, 1);
    log().removeSink(capture);
}

TEST(PhysicsPerWorld, EachWorldHasItsOwnModuleAndColliders) {
    registerPhysicsTypes();
    timeState() = TimeState{};
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    auto firstPhysics = std::make_unique<PhysicsWorld>(*first);
    auto secondPhysics = std::make_unique<PhysicsWorld>(*second);
    EXPECT_EQ(first->module<PhysicsWorld>(), firstPhysics.get());
    EXPECT_EQ(second->module<PhysicsWorld>(), secondPhysics.get());
    SceneObject* gate = first->createObject("Gate");
    auto* g = gate->addComponent<Collider>();
    g->size = {4, 4, 4};
    g->trigger = true;
    auto* log = gate->addComponent<Recorder>();
    SceneObject* visitor = second->createObject("Visitor");  // at the same place, in the other world
    visitor->addComponent<Collider>()->shape = ShapeKind::Sphere;
    visitor->addComponent<Body>()->gravity = false;
    for (int i = 0; i < 3; ++i) {
        first->frame(0.02f);
        second->frame(0.02f);
    }
    EXPECT_EQ(firstPhysics->colliderCount(), 1u);
    EXPECT_EQ(secondPhysics->colliderCount(), 1u);
    EXPECT_TRUE(log->reports.empty());
    EXPECT_EQ(QueryFixture::names(secondPhysics->overlapSphere({0, 0, 0}, 1.0f, {kAll, true})), "Visitor");
    // The second world's end leaves the first's physics as it was.
    second->destroyNow(visitor);
    secondPhysics.reset();
    EXPECT_EQ(second->module<PhysicsWorld>(), nullptr);  // a module that went is not found
    second.reset();
    first->frame(0.02f);
    EXPECT_EQ(QueryFixture::names(firstPhysics->overlapSphere({0, 0, 0}, 1.0f, {kAll, true})), "Gate");
    first->destroyNow(gate);
    EXPECT_EQ(first->module<PhysicsWorld>(), firstPhysics.get());
    firstPhysics.reset();
    first.reset();
    // A world made after another (perhaps in the same place) finds only its own modules.
    for (int i = 0; i < 3; ++i) {
        auto next = std::make_unique<World>();
        EXPECT_EQ(next->module<PhysicsWorld>(), nullptr);
        PhysicsWorld own(*next);
        EXPECT_EQ(next->module<PhysicsWorld>(), &own);
    }
}
