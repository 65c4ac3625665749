// Particle systems without drawing: emission, lifetime and the cap, local space, the trigger
// module's enter and leave reports (one call a frame, colours written back), and the collision
// module's reports with the other object.
#include <gtest/gtest.h>

#include "core/Bind.h"
#include "core/Time.h"
#include "core/World.h"
#include "particles/Particles.h"
#include "physics/Physics.h"

using namespace eng;

namespace {

struct Recorder : Component, ParticleListener {
    int triggerCalls = 0;
    int entered = 0, left = 0;
    std::vector<std::string> hitTags;
    bool paintEntered = false;
    void onParticleTrigger(ParticleSystem& s) override {
        ++triggerCalls;
        std::vector<Particle> in, out;
        entered += s.triggerParticles(TriggerEvent::Enter, in);
        left += s.triggerParticles(TriggerEvent::Exit, out);
        if (paintEntered) {
            for (auto& p : in) p.startColor = Color32{255, 0, 0, 255};
            s.setTriggerParticles(TriggerEvent::Enter, in);
        }
    }
    void onParticleCollision(ParticleSystem&, SceneObject& other) override { hitTags.push_back(other.tag()); }
};

struct ParticleFixture : ::testing::Test {
    ParticleFixture() {
        registerPhysicsTypes();
        registerParticleTypes();
        registerComponent<Recorder>("Recorder");
        timeState() = TimeState{};
        physics = std::make_unique<PhysicsWorld>(world);
        emitter = world.createObject("Emitter");
        sys = emitter->addComponent<ParticleSystem>();
        rec = emitter->addComponent<Recorder>();
        sys->playOnStart = false;
        sys->shape = ParticleShape::Cone;
        sys->angle = 0.0f;
        sys->radius = 0.0f;
        sys->startSpeed = 10.0f;
        sys->startLifetime = 5.0f;
        sys->rate = 0.0f;
        world.frame(0.0f);  // started
    }
    World world;
    std::unique_ptr<PhysicsWorld> physics;
    SceneObject* emitter;
    ParticleSystem* sys;
    Recorder* rec;
};

TEST_F(ParticleFixture, EmissionFollowsRateBurstsLifetimeAndTheCap) {
    // Steps of 1/16 s and a rate of 8 a second: exact in binary, one particle every other step.
    sys->rate = 8.0f;
    sys->bursts = {{0.0f, 5}, {0.5f, 3}};
    sys->duration = 1.0f;
    sys->looping = false;
    sys->startLifetime = 0.75f;
    sys->play();
    EXPECT_EQ(sys->particleCount(), 5u);  // the burst at 0
    for (int i = 0; i < 8; ++i) sys->simulate(0.0625f);  // 0.5 s: 4 by rate, 3 by the burst
    EXPECT_EQ(sys->particleCount(), 12u);
    for (int i = 0; i < 8; ++i) sys->simulate(0.0625f);  // 1 s: the cycle ends, the oldest died
    EXPECT_FALSE(sys->isPlaying());
    // Alive: the burst at 0.5 s and those of the rate born after 0.25 s (a particle ages from
    // the step it is born in).
    EXPECT_EQ(sys->particleCount(), 3u + 6u);
    sys->maxParticles = 20;
    sys->emit(100);
    EXPECT_EQ(sys->particleCount(), 20u);
    // Flying along +Z at the start speed, in the world.
    const Particle& p = sys->particles().front();
    EXPECT_NEAR(glm::normalize(p.velocity).z, 1.0f, 1e-5f);
}

TEST_F(ParticleFixture, LocalSpaceParticlesMoveWithTheirObjectAndWorldSpaceOnesStay) {
    for (bool world_ : {true, false}) {
        SCOPED_TRACE(world_);
        sys->clear();
        sys->worldSpace = world_;
        sys->startSpeed = 0.0f;
        emitter->setPosition(Vec3(0.0f));
        sys->emit(1);
        emitter->setPosition(Vec3(5, 0, 0));
        sys->simulate(0.02f);
        EXPECT_NEAR(sys->worldPosition(sys->particles()[0]).x, world_ ? 0.0f : 5.0f, 1e-5f);
    }
}

TEST_F(ParticleFixture, ParticlesCrossingATriggerAreReportedOnEntryAndExitOnceAFrameAndRecoloured) {
    SceneObject* ball = world.createObject("Ball");
    ball->setPosition(Vec3(0, 0, 5));
    auto* c = ball->addComponent<Collider>();
    c->shape = ShapeKind::Sphere;
    c->radius = 1.0f;
    c->trigger = true;
    sys->trigger = true;
    sys->setTriggerCollider(0, c);
    rec->paintEntered = true;
    sys->emit(10);  // all on one path, together
    int frames = 0;
    while (sys->particleCount() && frames < 200) {
        const int before = rec->entered;
        sys->simulate(0.02f);
        ++frames;
        if (rec->entered != before) {
            // All ten entered on this frame, in one call; they keep the colour written back.
            EXPECT_EQ(rec->entered - before, 10);
            for (auto& p : sys->particles()) EXPECT_EQ(p.startColor, (Color32{255, 0, 0, 255}));
        }
        if (frames == 60) break;
    }
    EXPECT_EQ(rec->entered, 10);
    EXPECT_EQ(rec->left, 10);
    EXPECT_EQ(rec->triggerCalls, 2);  // one frame of entries, one of exits
}

TEST_F(ParticleFixture, ACollisionEndsTheParticleAndReportsTheOtherObjectsTag) {
    SceneObject* wall = world.createObject("Wall");
    wall->setTag("Player");
    wall->setPosition(Vec3(0, 0, 3));
    auto* c = wall->addComponent<Collider>();
    c->size = Vec3(4, 4, 0.5f);
    world.frame(0.02f);  // the wall is in the physics world
    sys->collision = true;
    sys->emit(3);
    for (int i = 0; i < 30; ++i) sys->simulate(0.02f);
    EXPECT_EQ(sys->particleCount(), 0u);
    EXPECT_EQ(rec->hitTags, (std::vector<std::string>{"Player", "Player", "Player"}));
}

}  // namespace

#include "render/Camera.h"
#include "render/FrameCapture.h"
#include "render/RenderList.h"
#include "render/RenderScene.h"

namespace {

// A flame's particle turns from its start colour to the end colour and shrinks over its life;
// without an end colour (alpha 0) it keeps its own, and the fade still only lowers alpha.
TEST_F(ParticleFixture, ColourAndSizeRunFromTheStartToTheEndOverEachParticlesLife) {
    struct Case {
        Color32 end;
        float endSize;
        float age;  // seconds of the 4-second life
        Vec4 colour;
        float size;
    };
    const Color32 none{0, 0, 0, 0}, blue{0, 0, 255, 255};
    for (Case c : {Case{blue, 0.5f, 0.0f, {1, 0, 0, 1}, 2.0f}, Case{blue, 0.5f, 2.0f, {0.5f, 0, 0.5f, 0.5f}, 1.5f},
                   Case{blue, 0.5f, 3.0f, {0.25f, 0, 0.75f, 0.25f}, 1.25f}, Case{none, 1.0f, 2.0f, {1, 0, 0, 0.5f}, 2.0f},
                   Case{none, 3.0f, 2.0f, {1, 0, 0, 0.5f}, 4.0f}}) {
        sys->clear();
        sys->startLifetime = 4.0f;
        sys->startSize = 2.0f;
        sys->startColor = Color32{255, 0, 0, 255};
        sys->endColor = c.end;
        sys->endSize = c.endSize;
        sys->emit(1);
        for (float t = 0.0f; t + 1e-4f < c.age; t += 0.5f) sys->simulate(0.5f);
        Mesh quads;
        sys->writeQuads(Vec3(1, 0, 0), Vec3(0, 1, 0), quads);
        ASSERT_EQ(quads.positions.size(), 4u) << "age " << c.age;
        EXPECT_NEAR(glm::length(quads.positions[1] - quads.positions[0]), c.size, 1e-3f) << "age " << c.age;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(quads.colors[0][k], c.colour[k], 2e-3f) << "age " << c.age << " channel " << k;
    }
}

TEST(ParticleDrawing, EachSystemIsOneItemOfCameraFacingQuadsInTheRenderList) {
    registerPhysicsTypes();
    registerRenderTypes();
    registerParticleTypes();
    timeState() = TimeState{};
    World world;
    RenderScene scene(world);
    SceneObject* camObject = world.createObject("Camera");
    camObject->setEuler(Vec3(0, 30, 0));
    camObject->addComponent<Camera>();
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 2; ++i) {
        SceneObject* o = world.createObject("Fountain");
        o->setPosition(camObject->forward() * 10.0f + Vec3(float(i), 0, 0));
        auto* s = o->addComponent<ParticleSystem>();
        s->playOnStart = false;
        s->startSize = 0.5f;
        s->startColor = Color32{255, 0, 0, 128};
        systems.push_back(s);
    }
    world.frame(0.0f);
    systems[0]->emit(7);
    systems[1]->emit(3);
    RenderListBuilder builder;
    RenderList list;
    builder.build(scene, 1280, 720, list);
    ASSERT_EQ(list.cameras.size(), 1u);
    std::vector<const DrawItem*> quads;
    for (const DrawItem& it : list.cameras[0].blended)
        if (it.kind == DrawKind::Quads) quads.push_back(&it);
    ASSERT_EQ(quads.size(), 2u);  // one item, so one draw call, a system
    const Mesh& m = **quads[0]->mesh;
    EXPECT_EQ(m.positions.size(), 7u * 4u);
    EXPECT_EQ(m.indices.size(), 7u * 6u);
    EXPECT_EQ((**quads[1]->mesh).positions.size(), 3u * 4u);
    // Each quad faces the camera: its plane holds the camera's right and up, and it is as large
    // as the particle.
    const Vec3 right = camObject->right(), up = camObject->up();
    const Vec3 e1 = m.positions[1] - m.positions[0], e2 = m.positions[3] - m.positions[0];
    EXPECT_NEAR(glm::dot(glm::normalize(e1), right), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(glm::normalize(e2), up), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(e1), 0.5f, 1e-4f);
    EXPECT_NEAR(m.colors[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(m.colors[0].w, 128.0f / 255.0f, 1e-4f);
    // Switched off, a system draws nothing.
    systems[1]->setEnabled(false);
    builder.build(scene, 1280, 720, list);
    int left = 0;
    for (const DrawItem& it : list.cameras[0].blended) left += it.kind == DrawKind::Quads;
    EXPECT_EQ(left, 1);
}

}  // namespace
