// The diagnostics components: the frame-rate overlay, the debug text sink, the push testers and
// the mesh-merging example.
#include <gtest/gtest.h>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "diagnostics/ExampleClass.h"
#include "diagnostics/fps.h"
#include "diagnostics/testers.h"
#include "diagnostics/uitestt.h"
#include "physics/Physics.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "render/MeshRenderer.h"
#include "assets/Assets.h"
#include "screen/Gui.h"
#include "screen/Screen.h"

using namespace eng;

namespace {
struct DiagFixture : ::testing::Test {
    DiagFixture() {
        timeState() = TimeState{};
        screen::setSize(1280, 720);
    }
    ~DiagFixture() override { screen::setSize(1280, 720); }
    Runtime runtime{GAME_ASSET_DIR, &registerGameTypes};
    World& world = runtime.world();
};
}  // namespace

TEST_F(DiagFixture, FpsMeasuresOverWindowsOfJustOverTwoSeconds) {
    auto* f = world.createObject("Fps")->addComponent<fps>();
    // 0.25 s frames: the window closes on the 9th frame (2.25 s > 2), not on the 8th (2.0).
    for (int i = 0; i < 8; ++i) world.frame(0.25f);
    EXPECT_FLOAT_EQ(f->m_FPS, 0.0f);
    EXPECT_EQ(f->label(), "FPS: 0");
    world.frame(0.25f);
    EXPECT_FLOAT_EQ(f->m_FPS, 9.0f / 2.25f);
    EXPECT_EQ(f->m_FrameCount, 0);
    EXPECT_FLOAT_EQ(f->timePassed, 0.0f);
    EXPECT_EQ(f->label(), "FPS: 4");
    EXPECT_EQ(floatText(59.5f), "59.5");
    EXPECT_EQ(floatText(1.0f / 3.0f), "0.33333334");
}

TEST_F(DiagFixture, FpsLabelSitsAtTheTopNearTheMiddle) {
    world.createObject("Fps")->addComponent<fps>();
    struct Case {
        int width;
        float x;
    };
    for (Case c : {Case{1280, 600.0f}, Case{1001, 460.0f}, Case{60, -10.0f}}) {
        screen::setSize(c.width, 720);
        world.frame(0.02f);
        const auto& calls = gui::calls();
        ASSERT_EQ(calls.size(), 1u);
        const gui::Call& call = calls[0];
        EXPECT_EQ(call.kind, gui::CallKind::Label);
        EXPECT_FLOAT_EQ(call.rect.x, c.x) << c.width;
        EXPECT_FLOAT_EQ(call.rect.y, 0.0f);
        EXPECT_FLOAT_EQ(call.rect.width, 200.0f);
        EXPECT_FLOAT_EQ(call.rect.height, 200.0f);
        EXPECT_EQ(call.style.fontSize, 40);
        EXPECT_EQ(call.style.color, Vec4(1.0f, 0.5f, 0.0f, 1.0f));
        EXPECT_FALSE(call.style.background);
        EXPECT_EQ(call.text, "FPS: 0");
    }
}

TEST_F(DiagFixture, DebugSinkKeepsTheFirstAndAppends) {
    uitestt::instance.reset();
    SceneObject* a = world.createObject("SinkA");
    auto* textA = a->addComponent<Text>();
    auto* first = a->addComponent<uitestt>();
    first->t = textA;
    auto* second = world.createObject("SinkB")->addComponent<uitestt>();
    EXPECT_EQ(uitestt::instance.get(), first);
    EXPECT_TRUE(world.isKept(a));
    EXPECT_FALSE(world.isKept(second->object()));
    first->debug(std::string("hp "));
    first->debug(42);
    first->debug(0.5f);
    first->debug(true);
    EXPECT_EQ(textA->text, "hp 420.5True");
    // A sink whose text widget is missing reports the fault through the loop, never crashes.
    EXPECT_THROW(second->debug(1), MissingReference);
    uitestt::instance.reset();
}

TEST_F(DiagFixture, ButtonTargetShowsItsObject) {
    SceneObject* panel = world.createObject("Panel");
    panel->setActive(false);
    auto* u = world.createObject("Button")->addComponent<uitest>();
    u->g = panel;
    u->sssssss();
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DiagFixture, PushTestersMoveTheirBodies) {
    PhysicsWorld physics(world);
    physics.setGravity(Vec3(0.0f));
    auto makeBody = [&](const char* name, Vec3 euler) {
        SceneObject* o = world.createObject(name);
        o->setPosition(Vec3(0, world.rootCount() * 20.0f, 0));  // apart, so they never touch
        o->setEuler(euler);
        o->addComponent<Collider>();
        return o->addComponent<Body>();
    };
    // testt2 pushes along its forward direction, 10 x li.
    Body* b1 = makeBody("T2", Vec3(0, 90, 0));  // forward is +X
    auto* t2 = b1->object()->addComponent<testt2>();
    t2->li = 2.0f;
    t2->rgbd = b1;
    // phytest: forward x spped read in the body's own axes (turned twice by a turned body), and
    // backwards x spped2 once ccccc is off.
    Body* b2 = makeBody("Phy", Vec3(0, 90, 0));
    auto* p = b2->object()->addComponent<phytest>();
    p->spped = 5.0f;
    p->spped2 = 5.0f;
    p->rg = b2;
    for (int i = 0; i < 10; ++i) world.frame(0.02f);
    EXPECT_GT(b1->velocity().x, 0.1f);
    EXPECT_NEAR(b1->velocity().z, 0.0f, 1e-3f);
    // +Z turned by 90 degrees about Y is +X; read in the body's axes it turns again, to -Z.
    EXPECT_LT(b2->velocity().z, -0.1f);
    EXPECT_NEAR(b2->velocity().x, 0.0f, 1e-3f);
    const float before = b2->velocity().z;
    p->ccccc = false;
    for (int i = 0; i < 10; ++i) world.frame(0.02f);
    EXPECT_GT(b2->velocity().z, before);  // pushed back the other way
}

TEST_F(DiagFixture, ExampleClassMergesItsChildrenWhereTheyWere) {
    SceneObject* root = world.createObject("Merge");
    root->setPosition(Vec3(10, 0, 0));
    root->addComponent<MeshHolder>()->setMesh(primitives::quad());
    root->addComponent<MeshRenderer>();
    SceneObject* child = world.createObject("Box", root);
    child->setLocalPosition(Vec3(0, 3, 0));
    child->addComponent<MeshHolder>()->setMesh(primitives::box());
    root->addComponent<ExampleClass>();
    world.frame(0.02f);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_FALSE(child->activeSelf());
    const MeshPtr& merged = root->getComponent<MeshHolder>()->mesh();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->vertexCount(), 4u + 24u);
    // In the root's own space: the box's centre is 3 above the root, whatever the root's place.
    const Vec3 mn = merged->boundsMin(), mx = merged->boundsMax();
    EXPECT_NEAR(mx.y, 3.5f, 1e-4f);
    EXPECT_NEAR(mn.x, -0.5f, 1e-4f);
    EXPECT_NEAR(mx.x, 0.5f, 1e-4f);
}
