// Worlds side by side: nothing reaches "the" world, so a routine waits on its own world's frames
// and a module lookup answers from its own world.
#include <gtest/gtest.h>

#include "core/MainThread.h"
#include "core/Routine.h"
#include "core/Time.h"
#include "core/World.h"

using namespace eng;

namespace {
class Waiter : public Component {
public:
    int resumed = 0;
    Routine waitFrames() {
        co_await nextFrame();
        ++resumed;
        co_await endOfFrame();
        ++resumed;
    }
};
}  // namespace

TEST(TwoWorldsTest, ARoutineWaitsOnItsOwnWorldsFramesAndModulesAnswerFromTheirOwnWorld) {
    timeState() = TimeState{};
    World first;
    World second;  // made later and far ahead: a routine of the first must not wait on it
    for (int i = 0; i < 20; ++i) second.frame(0.02f);

    auto* w = first.createObject("Waiter")->addComponent<Waiter>();
    w->startRoutine(w->waitFrames());
    first.frame(0.02f);
    EXPECT_EQ(w->resumed, 2) << "the routine waited on another world's frame count";

    MainThreadQueue queueOfFirst(first);
    EXPECT_EQ(first.module<MainThreadQueue>(), &queueOfFirst);
    EXPECT_EQ(second.module<MainThreadQueue>(), nullptr);
}
