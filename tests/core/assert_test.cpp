// The engine's contract checks: the index-taking edges refuse an index past the end through the
// handler, the handler can be replaced and restored, and a check that is off evaluates nothing.
#include <gtest/gtest.h>

#include <functional>

#include "core/Assert.h"
#include "core/ObjectQueue.h"
#include "core/SceneObject.h"
#include "core/World.h"

using namespace eng;

namespace {

// Turns a failed engine check into a C++ exception, so a test can catch it and read its message.
// AssertTest installs refuse as the handler before each test and puts the earlier one back
// afterwards. The tests then step over the end of several lists, and switch checks off and on
// again.
struct Refused : std::exception {
    std::string message;
    explicit Refused(std::string m) : message(std::move(m)) {}
};
[[noreturn]] void refuse(const AssertFailure& f) { throw Refused(f.message); }

struct AssertTest : ::testing::Test {
    AssertTest() { previous = setAssertHandler(&refuse); }
    ~AssertTest() override { setAssertHandler(previous); }
    AssertHandler previous = nullptr;
};

}  // namespace

// Each edge is tried with its last valid index and then the next one, so a check that is off by
// one either way fails.
TEST_F(AssertTest, IndexTakingEdgesRefuseAnIndexPastTheEnd) {
    World world;
    SceneObject* parent = world.createObject("Parent");
    world.createObject("Child", parent);
    ObjectQueue<SceneObject> queue;
    queue.push(parent);
    struct Case {
        const char* edge;
        std::function<void()> last, pastTheEnd;
        const char* message;
    };
    // The parent may have no component, and then the valid call is skipped. Using the count itself
    // as the index is past the end for any count.
    const Case cases[] = {
        {"World::rootAt", [&] { world.rootAt(0); }, [&] { world.rootAt(1); }, "root index past the last root"},
        {"SceneObject::child", [&] { parent->child(0); }, [&] { parent->child(1); }, "child index past the last child"},
        {"SceneObject::componentAt", [&] { parent->componentCount() ? (void)parent->componentAt(0) : void(); },
         [&] { parent->componentAt(parent->componentCount()); }, "component index past the last component"},
        {"ObjectQueue::at", [&] { queue.at(0); }, [&] { queue.at(1); }, "queue index past the last entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_NO_THROW(c.last());
        try {
            c.pastTheEnd();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "not refused";
        } catch (const Refused& r) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST_F(AssertTest, ACheckThatIsOffEvaluatesNothing) {
    int evaluated = 0;
    auto counted = [&] {
        ++evaluated;
        return true;
    };
    ENG_ASSERT(counted(), "on");
    EXPECT_EQ(evaluated, 1);
    setAssertsOn(false);
    ENG_ASSERT(counted(), "off");
    // The switch outlives this test, so it goes back on before the checks that follow. The last
    // one needs it: evaluated is 1, so the condition is false and must throw.
    setAssertsOn(true);
    EXPECT_EQ(evaluated, 1);
    EXPECT_THROW(ENG_ASSERT(evaluated == 0, "a broken one"), Refused);
}
