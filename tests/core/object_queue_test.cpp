// The pool queue: oldest first across growth and wrap-around, objects destroyed while waiting
// never handed out (nor a later object in their slot), and no growth in a steady state.
#include <gtest/gtest.h>

#include "core/ObjectQueue.h"
#include "core/World.h"

using namespace eng;

TEST(ObjectQueue, TakesTheOldestLiveEntryAcrossWrapAndGrowthAndSkipsDestroyedOnes) {
    World world;
    std::vector<SceneObject*> made;
    for (int i = 0; i < 20; ++i) made.push_back(world.createObject("b" + std::to_string(i)));
    ObjectQueue<SceneObject> q;
    // Wrap the ring before it grows, so growth must unroll it in order.
    for (int i = 0; i < 6; ++i) q.push(made[size_t(i)]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.take(), made[size_t(i)]);
    for (int i = 6; i < 20; ++i) q.push(made[size_t(i)]);
    EXPECT_EQ(q.size(), 16u);
    world.destroyNow(made[5]);
    world.destroyNow(made[7]);
    // A new object may take a freed slot; the old entries still read as gone.
    SceneObject* later = world.createObject("later");
    std::vector<SceneObject*> out;
    while (SceneObject* o = q.take()) out.push_back(o);
    std::vector<SceneObject*> expected{made[4], made[6]};
    for (int i = 8; i < 20; ++i) expected.push_back(made[size_t(i)]);
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.contains(later));
}

TEST(ObjectQueue, ASteadyStateOfTakesAndReturnsNeverGrows) {
    World world;
    ObjectQueue<SceneObject> q;
    for (int i = 0; i < 8; ++i) q.push(world.createObject("b"));
    const size_t cap = q.capacity();
    for (int round = 0; round < 1000; ++round) {
        SceneObject* a = q.take();
        SceneObject* b = q.take();
        q.push(a);
        q.push(b);
    }
    EXPECT_EQ(q.capacity(), cap);
    EXPECT_EQ(q.size(), 8u);
}
