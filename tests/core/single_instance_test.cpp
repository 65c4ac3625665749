// The one instance kept across loads: the first claims it, a later copy switches itself off,
// and the next world's first instance claims it again.
#include <gtest/gtest.h>

#include <memory>

#include "core/SingleInstance.h"
#include "core/Time.h"
#include "core/World.h"

using namespace eng;

namespace {
class Keeper : public Component {
public:
    static inline Ref<Keeper> one;
    bool duplicate = false;
    void onCreate() override { duplicate = !claimSingleInstance(one, this); }
};
}  // namespace

TEST(SingleInstanceTest, FirstIsKeptALaterCopyIsOffAndTheNextWorldClaimsAgain) {
    timeState() = TimeState{};
    Keeper* first = nullptr;
    {
        World world;
        first = world.createObject("First")->addComponent<Keeper>();
        Keeper* copy = world.createObject("Copy")->addComponent<Keeper>();
        EXPECT_EQ(Keeper::one.get(), first);
        EXPECT_FALSE(first->duplicate);
        EXPECT_TRUE(copy->duplicate);
        EXPECT_FALSE(copy->object()->activeSelf());
        EXPECT_TRUE(first->object()->activeSelf());
        EXPECT_TRUE(world.isKept(first->object()));
        EXPECT_FALSE(world.isKept(copy->object()));
        world.destroyAllExceptKept();  // a single-mode load
        EXPECT_EQ(world.rootCount(), 1u);
        EXPECT_EQ(Keeper::one.get(), first);
    }
    EXPECT_FALSE(Keeper::one);
    World next;
    Keeper* again = next.createObject("Again")->addComponent<Keeper>();
    EXPECT_FALSE(again->duplicate);
    EXPECT_EQ(Keeper::one.get(), again);
}
