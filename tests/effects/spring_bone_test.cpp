// Spring bones: the order of a chain's steps, the rest and time-stopped cases, the default tip,
// the chain's pose read from the bone above, and bad set-ups.
#include "effects_fixture.h"

#include <cmath>

#include "effects/SpringBone.h"
#include "effects/SpringChain.h"
#include "appearance/Parts.h"
#include "model/Model.h"

using eng::Quat;
using eng::Vec3;

namespace {

struct SpringBoneTest : EffectsFixture {
    // A chain under a root object: bone i at `spacing` below bone i-1 along -x, each with the
    // component, added in the order `order` gives (indices into the chain).
    std::vector<SpringBone1*> chain(int n, const std::vector<int>& order, eng::SceneObject* root = nullptr) {
        if (!root) root = object("Body");
        std::vector<eng::SceneObject*> bones;
        eng::SceneObject* parent = root;
        for (int i = 0; i < n; ++i) {
            eng::SceneObject* b = object("Bone" + std::to_string(i), parent);
            if (i > 0) b->setLocalPosition(Vec3(-1, 0, 0));
            bones.push_back(b);
            parent = b;
        }
        std::vector<SpringBone1*> out(size_t(n), nullptr);
        for (int i : order) out[size_t(i)] = bones[size_t(i)]->addComponent<SpringBone1>();
        return out;
    }
    static bool finite(const eng::SceneObject* o) {
        const Quat q = o->rotation();
        const Vec3 p = o->position();
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
               std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
};

TEST_F(SpringBoneTest, AChainCalledTipFirstIsSteppedRootFirstEachBoneOnceAFrame) {
    std::vector<SpringBone1*> b = chain(3, {2, 1, 0});  // the tip's hook runs first
    frames(1);
    EXPECT_EQ(b[2]->parentBone(), b[1]);
    EXPECT_EQ(b[1]->parentBone(), b[0]);
    EXPECT_EQ(b[0]->parentBone(), nullptr);  // no spring bone above: no recursion
    for (int f = 1; f <= 4; ++f) {
        frames(1);
        SCOPED_TRACE(f);
        EXPECT_LT(b[0]->stepSerial(), b[1]->stepSerial());
        EXPECT_LT(b[1]->stepSerial(), b[2]->stepSerial());
        EXPECT_EQ(b[2]->stepSerial() - b[0]->stepSerial(), 2u);  // nothing else stepped between
        for (SpringBone1* s : b) EXPECT_EQ(s->steps(), f + 1);
    }
}

TEST_F(SpringBoneTest, ABoneAtRestKeepsItsDirectionAndStoppedTimeOnlyProjectsTheTip) {
    std::vector<SpringBone1*> b = chain(1, {0});
    eng::SceneObject* bone = b[0]->object();
    bone->setLocalEuler(Vec3(0, 30, 0));
    const Quat before = bone->rotation();
    frames(1);  // the tip starts where the pose puts it, with no speed
    EXPECT_LT(glm::length(b[0]->tip() - bone->transformPoint(b[0]->springEnd)), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(bone->rotation(), before)), 1.0f - 1e-6f);  // Q was the identity

    // Swing it, then stop time: velocity stays, the tip is only put back on the spring's length.
    bone->parent()->setPosition(Vec3(0, 2, 0));
    frames(3);
    const Vec3 v = b[0]->tipVelocity(), tip = b[0]->tip();
    ASSERT_GT(glm::length(v), 0.0f);
    eng::timeState().scale = 0.0f;
    frames(1);
    EXPECT_EQ(b[0]->tipVelocity(), v);
    EXPECT_LT(glm::length(b[0]->tip() - tip), 1e-4f);
    EXPECT_NEAR(glm::length(b[0]->tip() - bone->position()), 1.0f, 1e-4f);
}

TEST_F(SpringBoneTest, TheDefaultTipIsOneUnitAlongTheBonesNegativeX) {
    SpringBone1 bone;
    EXPECT_EQ(bone.springEnd, Vec3(-1, 0, 0));
    EXPECT_FLOAT_EQ(bone.springLength(), 1.0f);
    EXPECT_FLOAT_EQ(bone.bounciness, 40.0f);
    EXPECT_FLOAT_EQ(bone.dampness, 0.1f);
    EXPECT_FLOAT_EQ(bone.stiffness, 1.0f);
}

TEST_F(SpringBoneTest, AMovedChainLagsThenSettlesAndItsPoseMatchesTheObjects) {
    std::vector<SpringBone1*> b = chain(4, {0, 1, 2, 3});
    // No animation rewrites these bones' pose, so each is put back to its rest rotation before
    // its step; without that a bone keeps the turn its last step gave it.
    for (SpringBone1* s : b) s->useSpecifiedRotation = true;
    eng::SceneObject* body = b[0]->object()->parent();
    frames(2);
    body->setPosition(Vec3(0, 0, 3));  // a jump sideways: the chain trails
    frames(2);
    const Vec3 trailing = b[3]->object()->position();
    EXPECT_LT(trailing.z, 3.0f - 0.05f);
    frames(600);
    // Settled back to the pose: each bone's tip at its child, positions read through the chain.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(glm::length(b[size_t(i)]->tip() - b[size_t(i) + 1]->object()->position()), 1e-3f);
        EXPECT_TRUE(finite(b[size_t(i)]->object()));
    }
    EXPECT_NEAR(b[3]->object()->position().z, 3.0f, 1e-2f);
}

TEST_F(SpringBoneTest, ThePoseReadFromTheBoneAboveIsTheObjectsOwnWhateverTheScales) {
    // Each step works from its parent bone's pose instead of the objects' chain; its bone's place
    // must be where the objects put it, with uniform scales (the short way) and without.
    struct Case {
        const char* what;
        Vec3 bodyScale, boneScale;
    } cases[] = {{"unit scales", Vec3(1), Vec3(1)}, {"uniform", Vec3(2), Vec3(0.5f)}, {"stretched body", Vec3(2, 1, 0.5f), Vec3(1)},
                 {"stretched bones", Vec3(1), Vec3(1, 1.5f, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::SceneObject* body = object(std::string("Body ") + c.what);
        body->setLocalScale(c.bodyScale);
        body->setEuler(Vec3(10, 40, 0));
        std::vector<SpringBone1*> b = chain(5, {4, 2, 0, 1, 3}, body);
        for (SpringBone1* s : b) {
            s->object()->setLocalScale(c.boneScale);
            s->object()->setLocalEuler(Vec3(0, 0, 15));
        }
        frames(2);
        body->setPosition(Vec3(1, 0.5f, -2));
        for (int f = 0; f < 20; ++f) {
            frames(1);
            for (SpringBone1* s : b) {
                // The tip is kept at the spring's length from the bone, measured from the place the
                // objects give: any difference between the two poses would show here.
                ASSERT_NEAR(glm::length(s->tip() - s->object()->position()), s->springLength(), 1e-3f) << s->object()->name();
                ASSERT_TRUE(finite(s->object()));
            }
        }
        world->destroyNow(body);
    }
}

TEST_F(SpringBoneTest, ABoneWithNoParentSwingsInTheWorldAsOneUnderAParentAtTheOrigin) {
    // Two bones posed and moved alike: one at the top of its tree, one under an unmoved parent
    // at the origin. The step is the same for both, frame by frame, and it swings.
    eng::SceneObject* alone = object("Alone");
    eng::SceneObject* held = object("Held", object("Origin"));
    std::vector<SpringBone1*> s;
    for (eng::SceneObject* o : {alone, held}) {
        o->setLocalPosition(Vec3(0, 2, 0));
        o->setLocalEuler(Vec3(0, 30, 0));
        auto* b = o->addComponent<SpringBone1>();
        b->springEnd = Vec3(0, -0.5f, 0.2f);
        s.push_back(b);
    }
    frames(1);
    const Quat rest = alone->localRotation();
    float turned = 0.0f;
    for (int f = 0; f < 40; ++f) {
        const Vec3 at(0.1f * float(f), 2.0f, 0.05f * float(f));
        alone->setLocalPosition(at);
        held->setLocalPosition(at);
        frames(1);
        SCOPED_TRACE(f);
        ASSERT_TRUE(finite(alone));
        EXPECT_LT(glm::distance(s[0]->tip(), s[1]->tip()), 1e-5f);
        EXPECT_GT(std::abs(glm::dot(alone->localRotation(), held->localRotation())), 1.0f - 1e-6f);
        turned = std::max(turned, glm::degrees(glm::angle(alone->localRotation() * glm::inverse(rest))));
    }
    EXPECT_EQ(s[0]->steps(), 41);
    EXPECT_EQ(s[0]->parentBone(), nullptr);
    EXPECT_GT(turned, 5.0f);  // the tip lagged behind the moving bone
    EXPECT_LT(glm::distance(s[0]->tip(), alone->position()) - s[0]->springLength(), 1e-4f);
    EXPECT_EQ(logged("SpringBone1"), 0);
}

TEST_F(SpringBoneTest, AZeroLengthTipIsSaidOnceAndTheBoneStaysAsPosed) {
    struct Case {
        const char* what;
        bool parent;
        Vec3 springEnd;
        const char* message;
    } cases[] = {
        {"zero-length tip, no parent", false, {0, 0, 0}, "springEnd) of zero length"},
        {"zero-length tip", true, {0, 0, 0}, "springEnd) of zero length"},
        {"almost zero", true, {0, 0.000001f, 0}, "springEnd) of zero length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture->clear();
        eng::SceneObject* o = object(c.what, c.parent ? object(std::string("Parent of ") + c.what) : nullptr);
        o->setLocalEuler(Vec3(10, 20, 30));
        const Quat posed = o->localRotation();
        auto* s = o->addComponent<SpringBone1>();
        s->springEnd = c.springEnd;
        frames(5);
        if (o->parent()) o->parent()->setPosition(Vec3(1, 2, 3));
        frames(5);
        EXPECT_EQ(o->localRotation(), posed);
        EXPECT_TRUE(finite(o));
        EXPECT_EQ(logged(c.message), 1);
        EXPECT_EQ(s->steps(), 0);
    }
}

TEST(ShortestArc, CarriesOneDirectionOntoAnotherIncludingOppositeOnes) {
    const Vec3 cases[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 2}, {0, 0, 5}}, {{1, 0, 0}, {-3, 0, 0}}, {{0, 1, 0}, {0, -1, 0}},
                             {{1, 2, 3}, {-2, 0.5f, 1}}};
    for (const auto& c : cases) {
        const Quat q = effects::shortestArc(c[0], c[1]);
        EXPECT_LT(glm::length(q * glm::normalize(c[0]) - glm::normalize(c[1])), 1e-5f);
    }
    const Quat none = effects::shortestArc(Vec3(0.0f), Vec3(1, 0, 0));
    EXPECT_EQ(none, Quat(1, 0, 0, 0));
}

}  // namespace

// The player's figure: the chain finds the ponytail's bones in the model its ModelSource made,
// and the tail swings behind a moved figure, then settles where the pose puts it. A bone the
// model lacks stops the chain there, said once.
TEST_F(SpringBoneTest, AChainOnAMadeModelsBonesSwingsItsPonytailAndStopsAtAMissingBone) {
    struct Case {
        const char* what;
        std::vector<std::string> bones;
        int springs;
        int missing;  // log lines about a missing bone
    } cases[] = {
        {"both bones", {"Bip001 Ponytail1", "Bip001 Ponytail2"}, 2, 0},
        {"the second missing", {"Bip001 Ponytail1", "Bip001 Plait"}, 0, 1},  // none: the first would swing to the second's tip,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture->clear();
        eng::SceneObject* figure = object(std::string("Figure ") + c.what);
        figure->setActive(false);  // made when switched on, with its fields set
        auto* source = figure->addComponent<eng::ModelSource>();
        source->model = "Model/Player/GirlPlayer/Girl.gltf";
        auto* chain = figure->addComponent<SpringChain>();
        chain->bones = c.bones;
        chain->tip = Vec3(0, -0.12f, -0.03f);
        figure->setActive(true);
        frames(2);
        ASSERT_NE(source->instance(), nullptr);
        EXPECT_EQ(chain->springCount(), c.springs);
        EXPECT_EQ(logged("no bone \"Bip001 Plait\""), c.missing);
        if (c.springs == 0) continue;
        eng::SceneObject* tail =
            appearance::firstNamed(appearance::treeDepthFirst(source->instance(), true), "Bip001 Ponytail2");
        ASSERT_NE(tail, nullptr);
        const Vec3 rest = tail->position() - figure->position();
        figure->setPosition(Vec3(2, 0, 0));
        frames(1);
        const Vec3 lagging = tail->position() - figure->position();
        EXPECT_GT(glm::length(lagging - rest), 0.01f);  // left behind by the move
        frames(180);
        EXPECT_LT(glm::length(tail->position() - figure->position() - rest), 0.01f);
        EXPECT_TRUE(finite(tail));
    }
}
