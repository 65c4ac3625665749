// The game clocks (GameTime, Singleton, TimeEque) and the event bus (CallBack, MangerEvent).
#include "gamestate/CallBack.h"
#include "gamestate/GameTime.h"
#include "gamestate/MangerEvent.h"
#include "gamestate/Singleton.h"
#include "gamestate/TimeEque.h"

#include <core/Log.h>
#include <core/Time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Reaches the bus's map, to start each test from an empty bus and to store values that
// AddListener cannot (it only adds CallBack<>).
struct MangerEventTestAccess {
    static void clear() { MangerEvent::DisEvent.clear(); }
    // Looks for the key, so a kind whose stored value is empty still counts as present.
    static bool has(EventType eventType) { return MangerEvent::DisEvent.count(eventType) != 0; }
    template <class... Args>
    static void store(EventType eventType, CallBack<Args...> value) {
        // Overwrites whatever the kind held, without the type check that AddListener makes. A test
        // can so plant an empty value or listeners of another signature.
        MangerEvent::DisEvent[eventType] = std::make_unique<StoredCallBackOf<Args...>>(std::move(value));
    }
};

// An argument type at global scope, to see its plain name in CallBack type names.
struct HitInfo {};

namespace {

// ---------------------------------------------------------------------------------------------
// GameTime

class GameTimeTest : public ::testing::Test {
protected:
    // The frame time is global, so the last step set by a test is put back to zero before another
    // test can read it.
    void TearDown() override { eng::timeState().delta = 0.0f; }
    // Plays one frame. up() takes no argument and reads the global frame time, so delta has to be
    // set before the call.
    static void frame(GameTime& clock, float seconds) {
        eng::timeState().delta = seconds;
        clock.up();
    }
};

TEST_F(GameTimeTest, CountsOnlyAfterRun) {
    GameTime clock;
    frame(clock, 0.5f);
    frame(clock, 0.5f);
    // Two frames of half a second have passed, yet nothing is counted because run() was not
    // called.
    EXPECT_FALSE(clock.isrun);
    EXPECT_EQ(clock.time, 0.0f);
    EXPECT_EQ(clock.curtime, 0.0f);

    clock.run();
    frame(clock, 0.25f);
    frame(clock, 0.5f);
    // 0.25 + 0.5 = 0.75: the full second that passed before run() is not made up for.
    EXPECT_FLOAT_EQ(clock.Ctime(), 0.75f);
}

TEST_F(GameTimeTest, StopTakesALapAndKeepsCounting) {
    GameTime clock;
    clock.run();
    frame(clock, 5.0f);
    frame(clock, 7.5f);

    // 5 + 7.5 = 12.5 is returned and also kept in curtime, while time starts again from zero. The
    // clock is not halted: isrun stays true.
    EXPECT_FLOAT_EQ(clock.stop(), 12.5f);
    EXPECT_FLOAT_EQ(clock.curtime, 12.5f);
    EXPECT_EQ(clock.time, 0.0f);
    EXPECT_TRUE(clock.isrun);

    frame(clock, 0.25f);
    // The new lap holds 0.25 alone, and curtime still shows the finished lap until another stop().
    EXPECT_FLOAT_EQ(clock.Ctime(), 0.25f);
    EXPECT_FLOAT_EQ(clock.curtime, 12.5f);
}

TEST_F(GameTimeTest, StopBeforeRunStartsTheClock) {
    GameTime clock;
    // With no lap to report the result is zero, but the call also sets the clock going, so the 2
    // second frame after it is counted without any run().
    EXPECT_EQ(clock.stop(), 0.0f);
    frame(clock, 2.0f);
    EXPECT_FLOAT_EQ(clock.time, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Singleton and TimeEque

struct SlowToBuild {
    static inline std::atomic<int> built{0};
    SlowToBuild() {
        // Counted before the sleep, so a second thread that got into the constructor during those
        // 20 ms would show as a count of 2.
        ++built;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race window
    }
};

TEST(SingletonTest, ConcurrentFirstUseBuildsOnce) {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<SlowToBuild*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // The latch opens when the eighth thread arrives, so the threads reach getInstance
            // together and not one by one as they are started.
            start.arrive_and_wait();
            // Each thread writes its own element of a vector that already has its full size, so no
            // lock is needed. The elements are read after the joins.
            seen[i] = &Singleton<SlowToBuild>::getInstance();
        });
    }
    for (auto& thread : threads) thread.join();

    // One construction in all, and the eight pointers collapse to a single element in the set, so
    // each thread was given the same object. The count also holds if the test is repeated in one
    // process, as the instance stays.
    EXPECT_EQ(SlowToBuild::built, 1);
    EXPECT_EQ(std::set<SlowToBuild*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(&Singleton<SlowToBuild>::getInstance(), seen[0]);
    EXPECT_EQ(SlowToBuild::built, 1);
}

struct FailsFirstTime {
    static inline int attempts = 0;
    FailsFirstTime() {
        // The attempt is counted before the throw: attempt 1 fails and is still counted, attempt 2
        // builds the object. The checks below rely on the count being 2 after one failure and one
        // success.
        if (++attempts == 1) throw std::runtime_error("not ready");
    }
};

// The first creation of the one instance, with the checks as plain exits: it runs in a process
// of its own (below), as the instance outlives every test of this process.
[[noreturn]] void firstCreationFailsAndTheNextSucceeds() {
    // _Exit ends the process at once, without static destructors or exit handlers, so a detached
    // thread that is still blocked cannot hold up the report.
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    try {
        Singleton<FailsFirstTime>::getInstance();
        // Reached when no exception came out of the line above. fail() does not return, so control
        // gets past the try block only through the catch.
        fail("the constructor's exception did not reach the caller");
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != "not ready") fail("another exception reached the caller");
    }
    // Were the lock still held, this call would block: run it on another thread with a deadline.
    // (The thread is detached so that a failure reports instead of hanging the test.)
    auto promise = std::make_shared<std::promise<FailsFirstTime*>>();
    auto result = promise->get_future();
    // The lambda holds its own shared_ptr to the promise, so the promise lives as long as the
    // thread needs it, whatever the calling function does meanwhile.
    std::thread([promise] { promise->set_value(&Singleton<FailsFirstTime>::getInstance()); }).detach();
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        fail("getInstance blocked: the lock was kept after the constructor threw");
    // The value set by the thread also orders its work before this point, so the plain int
    // attempts can be read here without being atomic.
    FailsFirstTime* instance = result.get();
    if (FailsFirstTime::attempts != 2) fail("the second call did not build the instance once more");
    if (&Singleton<FailsFirstTime>::getInstance() != instance || FailsFirstTime::attempts != 2)
        fail("a third call built another instance");
    // The one exit with code 0, reached after all checks have held. The caller tells success from
    // failure by this code.
    std::_Exit(0);
}

TEST(SingletonTest, ConstructorFailureReachesCallerAndReleasesTheLock) {
    // "threadsafe" starts the test binary afresh for the check, so the instance is not there yet
    // however often and in whatever order the tests run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstCreationFailsAndTheNextSucceeds(), ::testing::ExitedWithCode(0), "");
}

TEST(TimeEqueTest, ComparesItsTwoValues) {
    EXPECT_TRUE(TimeEque<std::string>("12:00", "12:00").Eque());
    EXPECT_FALSE(TimeEque<std::string>("12:00", "12:01").Eque());
    EXPECT_TRUE(TimeEque<float>().Eque());  // both value-initialised
    EXPECT_FALSE(TimeEque<float>(1.5f, 0.0f).Eque());
}

// ---------------------------------------------------------------------------------------------
// CallBack

std::vector<std::string> trace;

// Each call leaves the object's name and the member's name in the trace, so a test can tell which
// object was reached, through which member, and in what order.
struct Recorder {
    std::string name;
    void f() { trace.push_back(name + ".f"); }
    void g() { trace.push_back(name + ".g"); }
    void k() const { trace.push_back(name + ".k"); }
};

void h() { trace.push_back("h"); }

class CallBackTest : public ::testing::Test {
protected:
    // The trace is shared by all tests in this file, so it has to be emptied before each one.
    void SetUp() override { trace.clear(); }
    Recorder a{"A"};
    Recorder b{"B"};
};

TEST_F(CallBackTest, CallsTargetsInTheOrderAdded) {
    CallBack<> value;
    value();  // an empty value does nothing
    EXPECT_TRUE(trace.empty());

    value += CallBack<>(&b, &Recorder::g);
    value += &h;
    // The sum is assigned back, as + gives a new value. B.g is added a second time here and is
    // kept as a separate entry: the size is 4, not 3.
    value = value + CallBack<>(static_cast<const Recorder*>(&a), &Recorder::k) + CallBack<>(&b, &Recorder::g);
    value();
    EXPECT_EQ(trace, (std::vector<std::string>{"B.g", "h", "A.k", "B.g"}));
    EXPECT_EQ(value.size(), 4u);
}

TEST_F(CallBackTest, RemovesTheLastRegistrationOfEachTarget) {
    // Six targets in the order A.f, B.f, A.g, A.k, h, A.f. A.f stands at both ends so that the
    // remaining order shows which of the two was removed.
    const CallBack<> start = CallBack<>(&a, &Recorder::f) + CallBack<>(&b, &Recorder::f) +
                             CallBack<>(&a, &Recorder::g) + CallBack<>(static_cast<const Recorder*>(&a), &Recorder::k) +
                             CallBack<>(&h) + CallBack<>(&a, &Recorder::f);
    // Has the same type and member as A and B but another address, so a comparison by member alone
    // would wrongly remove one of theirs.
    Recorder stranger{"C"};
    struct Case {
        const char* what;
        CallBack<> removed;
        std::vector<std::string> left;
    };
    // Targets in the removed value are taken out one at a time, not as a run: h and B.f are
    // neither adjacent nor in that order in the start value, yet both go. Removing A.f twice takes
    // the last entry and then the first. A.k was added through a const pointer and must match when
    // named through a plain one.
    const Case cases[] = {
        {"A.f twice registered: the later one goes", CallBack<>(&a, &Recorder::f), {"A.f", "B.f", "A.g", "A.k", "h"}},
        {"same member, other object", CallBack<>(&b, &Recorder::f), {"A.f", "A.g", "A.k", "h", "A.f"}},
        {"same object, other member", CallBack<>(&a, &Recorder::g), {"A.f", "B.f", "A.k", "h", "A.f"}},
        {"const member named through a non-const pointer", CallBack<>(&a, &Recorder::k), {"A.f", "B.f", "A.g", "h", "A.f"}},
        {"plain function", CallBack<>(&h), {"A.f", "B.f", "A.g", "A.k", "A.f"}},
        {"object never added", CallBack<>(&stranger, &Recorder::f), {"A.f", "B.f", "A.g", "A.k", "h", "A.f"}},
        {"empty value", CallBack<>(), {"A.f", "B.f", "A.g", "A.k", "h", "A.f"}},
        {"several targets at once", CallBack<>(&h) + CallBack<>(&b, &Recorder::f), {"A.f", "A.g", "A.k", "A.f"}},
        {"the same target twice", CallBack<>(&a, &Recorder::f) + CallBack<>(&a, &Recorder::f), {"B.f", "A.g", "A.k", "h"}},
        {"everything", start, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        CallBack<> value = start;
        value -= c.removed;
        value();
        EXPECT_EQ(trace, c.left);
        // An empty result must also report itself as empty, since the bus uses emptiness to decide
        // on errors and on dropping a kind.
        EXPECT_EQ(value.empty(), c.left.empty());

        trace.clear();
        start();  // removing from a copy leaves the original as it was
        EXPECT_EQ(trace.size(), 6u);
    }
}

CallBack<> changing;
// Edits the very value that is calling it: takes itself out and appends h. A call that walked the
// live list would skip a target or run h too early.
void changesItsOwnValue() {
    trace.push_back("changer");
    changing -= &changesItsOwnValue;
    changing += &h;
}

TEST_F(CallBackTest, ATargetMayChangeTheValueBeingCalled) {
    Recorder second{"second"};
    changing = CallBack<>(&changesItsOwnValue) + CallBack<>(&second, &Recorder::f);
    changing();  // runs the targets it started with
    EXPECT_EQ(trace, (std::vector<std::string>{"changer", "second.f"}));

    // The edit made during the first call shows in the second: the changer is gone and h now comes
    // after second.f.
    trace.clear();
    changing();
    EXPECT_EQ(trace, (std::vector<std::string>{"second.f", "h"}));
    // The value is global and still points at the local object "second", so it is emptied before
    // that object goes out of scope.
    changing = CallBack<>();
}

TEST_F(CallBackTest, EveryTargetGetsTheSameArguments) {
    std::vector<std::string> heard;
    struct Listener {
        std::vector<std::string>* heard;
        void on(int count, std::string what) { heard->push_back(what + std::to_string(count)); }
    };
    Listener first{&heard};
    Listener second{&heard};
    // By value: the first target must not get the only copy (a moved-from string for the second).
    CallBack<int, std::string> value =
        CallBack<int, std::string>(&first, &Listener::on) + CallBack<int, std::string>(&second, &Listener::on);
    value(3, std::string("hit"));
    EXPECT_EQ(heard, (std::vector<std::string>{"hit3", "hit3"}));

    // A reference argument reaches every target as the same object.
    CallBack<int&> bump = CallBack<int&>(+[](int& n) { ++n; });
    // The value is added to itself, so the operand on the right is the list being extended. One
    // target becomes two, and the counter goes from 0 to 2.
    bump += bump;
    int counter = 0;
    bump(counter);
    EXPECT_EQ(counter, 2);
}

TEST(CallBackTypeNameTest, NamesEachInstantiation) {
    // These names appear in the bus's error messages, so their spelling matters: no brackets
    // without arguments, std::string under its short name, user types without a struct keyword but
    // with their namespace.
    const std::pair<std::string, std::string> cases[] = {
        {CallBack<>::typeName(), "CallBack"},
        {CallBack<int>::typeName(), "CallBack<int>"},
        {CallBack<int, float>::typeName(), "CallBack<int, float>"},
        {CallBack<bool, char, unsigned int, float, double>::typeName(), "CallBack<bool, char, unsigned int, float, double>"},
        {CallBack<const std::string&>::typeName(), "CallBack<const std::string&>"},
        {CallBack<const char*>::typeName(), "CallBack<const char*>"},
        {CallBack<HitInfo, HitInfo*>::typeName(), "CallBack<HitInfo, HitInfo*>"},
        {CallBack<eng::LogLevel>::typeName(), "CallBack<eng::LogLevel>"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------------------------------------
// MangerEvent

int calls = 0;
void count() { ++calls; }
int lastArg = 0;
void takeInt(int value) { lastArg = value; }
// Counts calls instead of keeping the value, so an int wrongly converted to float and delivered
// would be seen in calls.
void takeFloat(float) { ++calls; }

// The line logged when a broadcast with an argument finds a value it cannot call. It is compared
// word for word.
const char* const kArgumentMismatch = "广播事件错误,参数类型不一支或无执行方法";

class MangerEventTest : public ::testing::Test {
protected:
    // The bus, the counters and the log outlive a single test, so all are brought to a known state
    // here. The sink is new for each test, as the fixture is.
    void SetUp() override {
        MangerEventTestAccess::clear();
        calls = 0;
        lastArg = 0;
        trace.clear();
        eng::log().addSink(sink);
    }
    // Takes the sink off the global log, and drops callbacks that may still point at Recorder
    // objects from the finished test body.
    void TearDown() override {
        eng::log().removeSink(sink);
        MangerEventTestAccess::clear();
    }

    // Gives the text of a MangerEventError, or a marker when nothing was thrown, so one comparison
    // checks both that the operation failed and why. Exceptions of other types pass through and
    // fail the test.
    static std::string errorOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const MangerEventError& error) {
            return error.what();
        }
        return "(no error)";
    }

    std::shared_ptr<eng::CaptureSink> sink = std::make_shared<eng::CaptureSink>();
};

TEST_F(MangerEventTest, SameListenerTwiceIsCalledTwiceAndRemovedOnce) {
    MangerEvent::AddListener(EventType::Player, &count);
    MangerEvent::AddListener(EventType::Player, &count);
    MangerEvent::Broadcast(EventType::Player);
    EXPECT_EQ(calls, 2);

    // One removal undoes one of the two registrations, so the next broadcast counts 1.
    MangerEvent::RemoveListener(EventType::Player, &count);
    calls = 0;
    MangerEvent::Broadcast(EventType::Player);
    EXPECT_EQ(calls, 1);
}

TEST_F(MangerEventTest, RemovingTheOnlyListenerRemovesTheKind) {
    MangerEvent::AddListener(EventType::Bos, &count);
    MangerEvent::RemoveListener(EventType::Bos, &count);
    // The entry itself is erased, not left behind with an empty value. That is why the broadcast
    // below does nothing, where an empty value would make it throw, and why a further removal
    // reports a missing kind.
    EXPECT_FALSE(MangerEventTestAccess::has(EventType::Bos));

    MangerEvent::Broadcast(EventType::Bos);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(errorOf([] { MangerEvent::RemoveListener(EventType::Bos, &count); }), "移除监听错误，没有事件码Bos");
}

TEST_F(MangerEventTest, KindsKeepTheirOwnListeners) {
    Recorder ui{"UI"};
    Recorder player{"Player"};
    MangerEvent::AddListener(EventType::UI, CallBack<>(&ui, &Recorder::f));
    MangerEvent::AddListener(EventType::Player, CallBack<>(&player, &Recorder::f));
    MangerEvent::AddListener(EventType::UI, CallBack<>(&ui, &Recorder::g));

    MangerEvent::Broadcast(EventType::UI);
    EXPECT_EQ(trace, (std::vector<std::string>{"UI.f", "UI.g"}));
    trace.clear();
    MangerEvent::RemoveListener(EventType::UI, CallBack<>(&player, &Recorder::f));  // not on UI: no change
    MangerEvent::Broadcast(EventType::Player);
    MangerEvent::Broadcast(EventType::UI);
    EXPECT_EQ(trace, (std::vector<std::string>{"Player.f", "UI.f", "UI.g"}));
}

TEST_F(MangerEventTest, BroadcastOfAnUnusedKindDoesNothing) {
    for (EventType kind : {EventType::UI, EventType::Player, EventType::Bos}) {
        SCOPED_TRACE(EventTypeName(kind));
        EXPECT_NO_THROW(MangerEvent::Broadcast(kind));
        EXPECT_NO_THROW(MangerEvent::Broadcast(kind, 1));
        // Looking up a kind must not create it, as operator[] on the map would.
        EXPECT_FALSE(MangerEventTestAccess::has(kind));
    }
    // An unused kind is not a mismatch, so even the broadcast with an argument logs nothing.
    EXPECT_EQ(sink->size(), 0u);
}

TEST_F(MangerEventTest, ListenerMayRemoveItselfDuringBroadcast) {
    // Static because the static member function below uses it, and a local struct cannot reach
    // automatic variables of the enclosing function.
    static Recorder after{"after"};
    struct SelfRemover {
        static void once() {
            trace.push_back("once");
            // The two removals empty the kind and erase its entry while the broadcast is still
            // running, so the broadcast has to work on something other than the stored value.
            MangerEvent::RemoveListener(EventType::Bos, &once);
            MangerEvent::RemoveListener(EventType::Bos, CallBack<>(&after, &Recorder::f));
        }
    };
    MangerEvent::AddListener(EventType::Bos, &SelfRemover::once);
    MangerEvent::AddListener(EventType::Bos, CallBack<>(&after, &Recorder::f));

    MangerEvent::Broadcast(EventType::Bos);  // the broadcast in progress still reaches "after"
    EXPECT_EQ(trace, (std::vector<std::string>{"once", "after.f"}));
    EXPECT_FALSE(MangerEventTestAccess::has(EventType::Bos));
}

TEST_F(MangerEventTest, RemoveListenerFailures) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        EventType kind;
        std::string message;
    };
    // The cases follow the order of the checks: missing kind, empty value, other type. The third
    // case has two faults and must get the message for emptiness. Adding an empty value through
    // the bus does create an entry, hence the second message and not the first.
    const Case cases[] = {
        {"kind never used", [] {}, EventType::Bos, "移除监听错误，没有事件码Bos"},
        {"empty value added through the bus", [] { MangerEvent::AddListener(EventType::UI, CallBack<>()); },
         EventType::UI, "移除监听错误，事件UI没有对应委托"},
        {"empty value of another type: emptiness is checked first",
         [] { MangerEventTestAccess::store(EventType::Player, CallBack<int>()); }, EventType::Player,
         "移除监听错误，事件Player没有对应委托"},
        {"listeners of another type", [] { MangerEventTestAccess::store(EventType::Player, CallBack<int>(&takeInt)); },
         EventType::Player,
         "移除监听错误，尝试为事件Player移除不同类型的委托，当前委托类型为CallBack<int>，要移除的委托类型为CallBack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MangerEventTestAccess::clear();
        c.setup();
        // Noted before the attempt, so the check after it covers both directions: a failed removal
        // neither creates the missing kind nor erases one that was there.
        const bool present = MangerEventTestAccess::has(c.kind);
        EXPECT_EQ(errorOf([&] { MangerEvent::RemoveListener(c.kind, &count); }), c.message);
        EXPECT_EQ(MangerEventTestAccess::has(c.kind), present);
    }

    // The failed removal from CallBack<int> listeners left them in place.
    MangerEvent::Broadcast(EventType::Player, 7);
    // Works on what the last case of the table left on the bus, so the CallBack<int> case has to
    // stay last.
    EXPECT_EQ(lastArg, 7);
}

TEST_F(MangerEventTest, AddListenerRefusesAnotherTypeAndChangesNothing) {
    MangerEventTestAccess::store(EventType::Player, CallBack<int>(&takeInt));
    EXPECT_EQ(errorOf([] { MangerEvent::AddListener(EventType::Player, &count); }),
              "尝试为事件Player添加不同的委托，当前事件所对应的委托为CallBack<int>，要添加的委托类型为CallBack，不相同不能添加");

    MangerEvent::Broadcast(EventType::Player, 4);
    EXPECT_EQ(lastArg, 4);
    // Zero calls show that the refused listener was not added beside the int one, and the empty
    // log that the refusal is reported by the exception alone.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sink->size(), 0u);
}

TEST_F(MangerEventTest, AddListenerReplacesAnEmptyValueOfAnyType) {
    // An empty value does not bind the kind to its type: the first AddListener replaces
    // CallBack<int> with the new type, and the second appends to it, giving 2 calls.
    MangerEventTestAccess::store(EventType::UI, CallBack<int>());
    MangerEvent::AddListener(EventType::UI, &count);
    MangerEvent::AddListener(EventType::UI, &count);
    MangerEvent::Broadcast(EventType::UI);
    EXPECT_EQ(calls, 2);
}

TEST_F(MangerEventTest, BroadcastFailsOnAnEmptyValueOrAnotherType) {
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"empty value", [] { MangerEvent::AddListener(EventType::UI, CallBack<>()); }},
        {"listeners taking an int", [] { MangerEventTestAccess::store(EventType::UI, CallBack<int>(&takeInt)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MangerEventTestAccess::clear();
        c.setup();
        // Without an argument the bus throws, and the message is the same for both causes. The
        // broadcast with one argument logs instead.
        EXPECT_EQ(errorOf([] { MangerEvent::Broadcast(EventType::UI); }), "广播事件错误，事件UI对应委托有不同的类型，");
        EXPECT_EQ(lastArg, 0);
    }
}

TEST_F(MangerEventTest, OneArgumentBroadcast) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool logs;
        int calls;
        int lastArg;
    };
    // A bad match is logged and not thrown, and the listener is not run. The types must be the
    // same: the int 9 is not converted for listeners that take a float.
    const Case cases[] = {
        {"listeners without arguments (all AddListener can add)", [] { MangerEvent::AddListener(EventType::Player, &count); },
         true, 0, 0},
        {"empty value", [] { MangerEvent::AddListener(EventType::Player, CallBack<>()); }, true, 0, 0},
        {"listeners taking a float, broadcast of an int",
         [] { MangerEventTestAccess::store(EventType::Player, CallBack<float>(&takeFloat)); }, true, 0, 0},
        {"empty CallBack<int>", [] { MangerEventTestAccess::store(EventType::Player, CallBack<int>()); }, true, 0, 0},
        {"listeners taking an int", [] { MangerEventTestAccess::store(EventType::Player, CallBack<int>(&takeInt)); },
         false, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MangerEventTestAccess::clear();
        // SetUp runs once for the whole test, not per case, so the log and the counters are reset
        // here as well.
        sink->clear();
        calls = 0;
        lastArg = 0;
        c.setup();
        EXPECT_NO_THROW(MangerEvent::Broadcast(EventType::Player, 9));
        // The whole log is compared, so a mismatch must give exactly one line and a delivered
        // broadcast none.
        EXPECT_EQ(sink->lines(), c.logs ? std::vector<std::string>{kArgumentMismatch} : std::vector<std::string>{});
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(lastArg, c.lastArg);
    }
}

}  // namespace
