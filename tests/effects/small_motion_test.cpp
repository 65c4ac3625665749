// Small motion and material scripts: turning at a rate, facing the camera's way or up, the eye
// values, the distance switch, and bringing back a group's lotus flowers.
#include "effects_fixture.h"

#include "effects/SmallMotion.h"
#include "physics/Physics.h"
#include "player/hehua.h"
#include "render/MeshRenderer.h"

using eng::Vec3;
using eng::Vec4;

namespace {

struct SmallMotionTest : EffectsFixture {
    eng::MeshRenderer* renderer(eng::SceneObject* o) {
        o->addComponent<eng::MeshHolder>()->setMesh(eng::primitives::box());
        return o->addComponent<eng::MeshRenderer>();
    }
    static float angleTo(const Vec3& a, const Vec3& b) { return eng::angleBetween(a, b); }
};

TEST_F(SmallMotionTest, RotateTurnsAQuarterTurnASecondWhateverTheFrameRate) {
    for (int fps : {24, 60, 144}) {
        SCOPED_TRACE(fps);
        eng::SceneObject* o = object("Pinwheel" + std::to_string(fps));
        o->setLocalEuler(Vec3(0, 0, 30));  // tilted: the turn is about its own y
        const Vec3 axis = o->up();
        auto* r = o->addComponent<Rotate>();
        r->speed = 90.0f;
        frames(1, 1.0f / float(fps));  // the first frame starts it
        const Vec3 before = o->forward();
        frames(fps, 1.0f / float(fps));
        EXPECT_NEAR(angleTo(before, o->forward()), 90.0f, 0.05f);
        EXPECT_LT(glm::length(o->up() - axis), 1e-4f);
        world->destroyNow(o);
    }
}

TEST_F(SmallMotionTest, FacingRulesTurnToTheCameraTheSkyOrXUp) {
    eng::Camera* cam = mainCamera(Vec3(0, 5, -10));
    cam->object()->setEuler(Vec3(20, 35, 0));
    eng::SceneObject* a = object("Billboard");
    a->setEuler(Vec3(5, 170, 40));
    a->addComponent<br>();
    eng::SceneObject* b = object("Billboard2");
    b->addComponent<bor>();
    eng::SceneObject* up = object("FacesUp");
    up->setEuler(Vec3(10, 20, 30));
    up->addComponent<ccc>();
    eng::SceneObject* z = object("XUp");
    z->setEuler(Vec3(70, 10, 0));
    z->addComponent<RotationZ>();
    frames(2, 0.05f);  // at least one physics step
    for (eng::SceneObject* o : {a, b}) {
        EXPECT_LT(glm::length(o->forward() - cam->object()->forward()), 1e-4f);
        EXPECT_NEAR(o->right().y, 0.0f, 1e-4f);  // world up kept as the up reference
    }
    EXPECT_LT(glm::length(up->forward() - Vec3(0, 1, 0)), 1e-5f);
    EXPECT_FALSE(glm::any(glm::isnan(glm::vec4(up->rotation().x, up->rotation().y, up->rotation().z, up->rotation().w))));
    EXPECT_LT(glm::length(z->right() - Vec3(0, 1, 0)), 1e-5f);
    EXPECT_LT(glm::length(z->forward() - Vec3(0, 0, 1)), 1e-5f);  // a quarter turn about z only
}

TEST_F(SmallMotionTest, TheEyeValuesGoOnTheRenderersOwnCopyFromTheMainCamera) {
    eng::Camera* cam = mainCamera(Vec3(1, 2, 3));
    cam->object()->setEuler(Vec3(0, 90, 0));  // the target ignores the camera's own forward
    eng::SceneObject* o = object("Watcher");
    eng::MeshRenderer* r = renderer(o);
    auto* e = o->addComponent<ckk>();
    frames(1);
    ASSERT_EQ(e->m, &r->material());
    EXPECT_EQ(r->material().getVector("_EyePosition"), Vec4(1, 2, 3, 0));
    EXPECT_EQ(r->material().getVector("_EyeTarget"), Vec4(1, 2, 4, 0));
    std::string error;
    EXPECT_FALSE(eng::Material::shared("shaders/lit.glsl", error)->has("_EyePosition"));  // only the copy
    cam->object()->setPosition(Vec3(-4, 0, 0));
    frames(1);
    EXPECT_EQ(r->material().getVector("_EyeTarget"), Vec4(-4, 0, 1, 0));
}

TEST_F(SmallMotionTest, TheDistanceSwitchIsOneOnlyStrictlyInsideTheThreshold) {
    mainCamera(Vec3(0, 0, 0));
    eng::SceneObject* row = object("Lanterns");
    eng::SceneObject* lamps[3];
    const float at[3] = {9.0f, 10.0f, 11.0f};
    for (int i = 0; i < 3; ++i) {
        lamps[i] = object("Lamp" + std::to_string(i), row);
        lamps[i]->setPosition(Vec3(0, 0, at[i]));
        renderer(lamps[i]);
    }
    eng::SceneObject* off = object("Off", row);
    renderer(off);
    off->setActive(false);  // not active at start: not among the renderers
    auto* t = row->addComponent<t2222>();
    t->t2 = {"textures/volume/slice0.png", "textures/volume/slice1.png"};
    frames(1);
    ASSERT_EQ(t->m.size(), 3u);
    const float want[3] = {1.0f, 0.0f, 0.0f};  // exactly distsen away: 0
    for (int i = 0; i < 3; ++i) {
        eng::MeshRenderer* r = lamps[i]->getComponent<eng::MeshRenderer>();
        EXPECT_EQ(r->material().getFloat("_boolTrue", -1.0f), want[i]) << at[i];
        EXPECT_TRUE(r->material().getTexture("_MainTex") == eng::textures::byPath(t->t2[0]) ||
                    r->material().getTexture("_MainTex") == eng::textures::byPath(t->t2[1]));
    }
    // No pictures to choose from: said once, the renderers keep their own.
    eng::SceneObject* bare = object("Bare");
    renderer(bare);
    bare->addComponent<t2222>();
    frames(3);
    EXPECT_EQ(logged("t2222 on \"/Bare\": no pictures"), 1);
    EXPECT_FALSE(bare->getComponent<eng::MeshRenderer>()->material().has("_MainTex"));
}

TEST_F(SmallMotionTest, TheSwitchBringsBackOnlyTheGroupsFlowersThatAreOff) {
    eng::SceneObject* group = object("Lotuses");
    std::vector<eng::SceneObject*> f;
    for (int i = 0; i < 4; ++i) {
        f.push_back(object("Lotus" + std::to_string(i), group));
        f.back()->addComponent<hehua>();
    }
    f[3]->setActive(false);  // off before the group starts: not in it
    auto* h = group->addComponent<huaman>();
    frames(1);
    EXPECT_EQ(h->flowerCount(), 3u);
    EXPECT_EQ(huaman::h.get(), h);
    f[0]->setActive(false);
    f[2]->setActive(false);
    h->reflsh();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f[size_t(i)]->activeSelf()) << i;
    EXPECT_FALSE(f[3]->activeSelf());
}

}  // namespace
