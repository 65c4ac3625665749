// Space and math rules, hierarchy lookups and transforms.
#include <gtest/gtest.h>

#include "core/Math.h"
#include "core/World.h"

using namespace eng;

namespace {

// Components are compared with an absolute tolerance because turning axes through quaternions
// leaves rounding errors. Failures point at a line in here, so looping callers need a trace to
// show which case broke.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(SpaceTest, EulerAnglesTurnAsALeftHandedYUpFrame) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
        Vec3 up;
    };
    // Traced for the last row: up (0,1,0) rolls to (-1,0,0), the pitch about X leaves it there,
    // and the yaw takes it to (0,0,1).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // turning right about +Y
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // pitching down about +X
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // rolling about +Z
        // z first, then x, then y: roll 90, then pitch 90, then yaw 90
        {{90, 90, 90}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        const Quat q = fromEuler(c.euler);
        expectNear(q * kForward, c.forward);
        expectNear(q * kUp, c.up);
        // toEuler gives back a rotation that turns the axes the same way.
        const Quat back = fromEuler(toEuler(q));
        // Axes are compared rather than angles because at a pitch of 90 degrees, as in two of the
        // rows, many angle triples describe the same rotation.
        expectNear(back * kForward, c.forward);
        expectNear(back * kUp, c.up);
    }
}

TEST(SpaceTest, LookRotationPointsForwardAndKeepsUp) {
    const Quat q = lookRotation({1, 0, 1}, kUp);
    expectNear(q * kForward, glm::normalize(Vec3(1, 0, 1)));
    expectNear(q * kUp, kUp);
    // Right is up x forward: (0,1,0) x (1,0,1) = (1,0,-1), which pins the handedness.
    expectNear(q * kRight, glm::normalize(Vec3(1, 0, -1)));
    // Degenerate inputs still give a proper rotation.
    expectNear(lookRotation({0, 0, 0}) * kForward, kForward);
    // Looking along up gives a zero cross product, so no right axis follows from it. Up cannot be
    // kept here, and only forward is checked.
    expectNear(lookRotation({0, 1, 0}, kUp) * kForward, kUp);
}

TEST(SpaceTest, InterpolationClampsItsFactor) {
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
    expectNear(lerp(Vec3(0), Vec3(10), 0.25f), Vec3(2.5f));
    // Unclamped, a factor of 2 would carry the 90-degree yaw on to 180 and face -Z.
    expectNear(slerp(Quat(1, 0, 0, 0), fromEuler({0, 90, 0}), 2.0f) * kForward, kRight);
    expectNear(moveTowards(Vec3(0), Vec3(0, 0, 10), 3.0f), Vec3(0, 0, 3));
    expectNear(moveTowards(Vec3(0), Vec3(0, 0, 1), 3.0f), Vec3(0, 0, 1));
}

struct HierarchyTest : ::testing::Test {
    World world;
};

TEST_F(HierarchyTest, OwnFrameMovesIgnoreScaleAndTurnsComposeOnTheRightSide) {
    SceneObject* o = world.createObject("o");
    o->setLocalScale(Vec3(5));
    o->setEuler({0, 90, 0});
    o->translate({0, 0, 2});  // own forward is world +X; scale plays no part
    expectNear(o->position(), {2, 0, 0});
    o->translate({0, 0, 1}, Axes::World);
    expectNear(o->position(), {2, 0, 1});

    // Own axis: pitch about the turned X (world -Z); world axis: pitch about world X.
    SceneObject* a = world.createObject("a");
    a->setEuler({0, 90, 0});
    // An own-axis turn multiplies on the right, so the pitch acts first: +Z goes to -Y, which the
    // yaw then leaves alone.
    a->rotate({90, 0, 0}, Axes::Own);
    expectNear(a->forward(), {0, -1, 0});
    SceneObject* b = world.createObject("b");
    b->setEuler({0, 90, 0});
    // A world-axis turn multiplies on the left, so the yaw acts first: forward becomes +X, which a
    // pitch about X cannot move, while up goes from +Y to +Z.
    b->rotate({90, 0, 0}, Axes::World);
    expectNear(b->forward(), {1, 0, 0});
    expectNear(b->up(), {0, 0, 1});
}

TEST_F(HierarchyTest, ChildrenFollowParentsAndReparentingKeepsWorldPlacement) {
    SceneObject* platform = world.createObject("platform");
    platform->setPosition({10, 0, 0});
    platform->setEuler({0, 90, 0});
    SceneObject* rider = world.createObject("rider");
    rider->setPosition({10, 1, 3});
    // The world position has to become a local one, here (-3, 1, 0) in the platform's turned
    // frame. Keeping the old numbers as local ones would put the rider at (13, 1, -10).
    ASSERT_TRUE(rider->setParent(platform));
    expectNear(rider->position(), {10, 1, 3});
    platform->translate({0, 0, 5}, Axes::World);
    expectNear(rider->position(), {10, 1, 8});
    ASSERT_TRUE(rider->setParent(nullptr));
    expectNear(rider->position(), {10, 1, 8});
    // A cycle is refused.
    rider->setParent(platform);
    EXPECT_FALSE(platform->setParent(rider));
    EXPECT_EQ(platform->parent(), nullptr);
}

TEST_F(HierarchyTest, LookupsByNamePathAndKind) {
    struct Marker : Component {};
    SceneObject* a = world.createObject("A");
    SceneObject* b = world.createObject("B", a);
    SceneObject* c = world.createObject("C", b);
    SceneObject* d = world.createObject("D", a);
    a->addComponent<Marker>();
    c->addComponent<Marker>();
    d->addComponent<Marker>();
    // C's own flag is untouched, yet it counts as inactive from here on because its parent is off.
    b->setActive(false);

    EXPECT_EQ(world.find("D"), d);
    EXPECT_EQ(world.find("C"), nullptr);  // active objects only
    EXPECT_EQ(world.findByPath("/A/B/C"), c);  // paths reach inactive objects
    EXPECT_EQ(world.findByPath("/A/X"), nullptr);
    EXPECT_EQ(a->findChild("B"), b);
    EXPECT_EQ(a->findChild("C"), nullptr);  // direct children only

    const auto active = a->getComponentsInTree<Marker>();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]->object(), a);  // self first
    EXPECT_EQ(active[1]->object(), d);
    // Passing true also walks inactive branches. A breadth-first walk would give A, D, C instead.
    const auto all = a->getComponentsInTree<Marker>(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->object(), c);  // depth first
    EXPECT_EQ(all[2]->object(), d);
}

}  // namespace

namespace {

TEST_F(HierarchyTest, AKeptObjectCarriedByASceneObjectSurvivesASceneLoad) {
    SceneObject* player = world.createObject("player");
    world.keepAcrossLoads(player);
    SceneObject* platform = world.createObject("platform");
    platform->setPosition({0, 2, 0});
    player->setPosition({1, 3, 0});
    // The player is now at local (1, 1, 0). When the platform is destroyed the player must be
    // detached with its world position, so (1, 3, 0) is expected again at the end.
    player->setParent(platform);
    EXPECT_TRUE(world.isKept(player));
    Ref<SceneObject> p(player), pl(platform);
    world.destroyAllExceptKept();
    ASSERT_TRUE(p);
    EXPECT_FALSE(pl);
    EXPECT_EQ(player->parent(), nullptr);
    expectNear(player->position(), {1, 3, 0});
    EXPECT_TRUE(world.isKept(player));
}

}  // namespace
