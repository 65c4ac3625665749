// The lifecycle and frame order of components, routines, delayed calls and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

using namespace eng;

namespace {

// Drives a World frame by frame and checks the order in which it calls component hooks, resumes
// routines, makes delayed calls and destroys objects. The components defined here append to the
// shared g_trace or to lists of their own, which the tests compare with the expected order.
// WorldFixture resets the trace and the clock for each test, and tests clear the trace again after
// their setup to leave the setup's entries out. Its step runs frames of 0.02 s, the length of one
// fixed step, so at normal time scale a frame holds one onStep.
std::vector<std::string> g_trace;

// Logs every hook it receives as "<name>.<hook>".
class Tracer : public Component {
public:
    // addComponent returns after the create and enabled hooks of an active object have run, so
    // those entries carry this default and not the tag a test sets afterwards.
    std::string tag = "t";
    void onCreate() override { g_trace.push_back(tag + ".create"); }
    void onEnabled() override { g_trace.push_back(tag + ".enabled"); }
    void onStart() override { g_trace.push_back(tag + ".start"); }
    void onStep() override { g_trace.push_back(tag + ".step"); }
    void onFrame() override { g_trace.push_back(tag + ".frame"); }
    void onLateFrame() override { g_trace.push_back(tag + ".late"); }
    void onGuiPass() override { g_trace.push_back(tag + ".gui"); }
    void onDisabled() override { g_trace.push_back(tag + ".disabled"); }
    void onDestroyed() override { g_trace.push_back(tag + ".destroyed"); }
    void Ping() { g_trace.push_back(tag + ".Ping"); }
    static void bind(ClassBuilder<Tracer>& c) { c.method("Ping", &Tracer::Ping); }
};

// Spawns a new traced object from its first per-frame hook.
class Spawner : public Component {
public:
    bool done = false;
    void onFrame() override {
        if (done) return;
        // Set before the spawning, so that later frames add no more objects.
        done = true;
        auto* o = world().createObject("spawned");
        o->addComponent<Tracer>()->tag = "s";
        g_trace.push_back("spawner.frame");
    }
};

// Counts a call before throwing, so the count tells whether the world goes on calling a component
// that has failed.
class Thrower : public Component {
public:
    int frames = 0;
    void onFrame() override {
        ++frames;
        throw std::runtime_error("boom");
    }
};

struct WorldFixture : ::testing::Test {
    WorldFixture() {
        // The initializer of a static local runs once in the process, so the first test registers
        // the kinds and later ones skip it.
        static bool registered = [] {
            registerComponent<Tracer>("Tracer");
            registerComponent<Spawner>("Spawner");
            registerComponent<Thrower>("Thrower");
            return true;
        }();
        (void)registered;
        // The clock is global: a scale of 0 left by one test would stop scaled time in the next.
        timeState() = TimeState{};
        g_trace.clear();
        capture = std::make_shared<CaptureSink>();
        log().addSink(capture);
    }
    // The log outlives the fixture, so without this the sink would stay attached and go on
    // collecting in later tests.
    ~WorldFixture() override { log().removeSink(capture); }
    Tracer* traced(const std::string& name, const std::string& tag, SceneObject* parent = nullptr) {
        auto* t = world.createObject(name, parent)->addComponent<Tracer>();
        t->tag = tag;
        return t;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(0.02f);
    }
    std::shared_ptr<CaptureSink> capture;
    World world;
};

TEST_F(WorldFixture, OneFrameRunsThePassesInOrder) {
    auto* t = world.createObject("a")->addComponent<Tracer>();
    t->tag = "a";
    // create and enabled happen at once when added to an active object; the tag was set after.
    g_trace.clear();
    step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.start", "a.step", "a.frame", "a.late", "a.gui"}));
    g_trace.clear();
    // destroy marks the object without removing it: it still gets all passes of the coming frame,
    // and disabled and destroyed follow after the GUI pass. There is no a.start, as that ran in
    // the frame before.
    world.destroy(t->object());
    step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.step", "a.frame", "a.late", "a.gui", "a.disabled", "a.destroyed"}));
}

TEST_F(WorldFixture, InactiveObjectCreatesComponentsOnFirstActivation) {
    auto* o = world.createObject("a");
    o->setActive(false);
    // On an inactive object the create hook waits, so here the tag is in place before it runs and
    // the entries below read "a".
    o->addComponent<Tracer>()->tag = "a";
    step();
    EXPECT_TRUE(g_trace.empty());
    // create and enabled run inside this call; no frame is needed.
    o->setActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.create", "a.enabled"}));
    g_trace.clear();
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.disabled", "a.enabled"}));  // create only once
}

TEST_F(WorldFixture, ActivationFollowsTheHierarchy) {
    auto* parent = world.createObject("p");
    parent->setActive(false);
    auto* child = world.createObject("c", parent);
    child->addComponent<Tracer>()->tag = "c";
    // The child's own flag stays true under an inactive parent. The hooks follow
    // activeInHierarchy, which also takes the ancestors into account.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->setActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.create", "c.enabled"}));
    g_trace.clear();
    child->setActive(false);
    parent->setActive(false);
    parent->setActive(true);  // the child's own flag keeps it off
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.disabled"}));
}

TEST_F(WorldFixture, ObjectsCreatedDuringAFrameStartBeforeTheirFirstUpdate) {
    world.createObject("spawner")->addComponent<Spawner>();
    step();
    // The new component is created at once (before its tag was set), but the passes of this
    // frame do not reach it.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.create", "t.enabled", "spawner.frame"}));
    g_trace.clear();
    step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"s.start", "s.step", "s.frame", "s.late", "s.gui"}));
}

TEST_F(WorldFixture, DisabledComponentIsSkippedAndNotStarted) {
    auto* t = traced("a", "a");
    t->setEnabled(false);
    g_trace.clear();
    step();
    EXPECT_TRUE(g_trace.empty());
    // Logs a.enabled at once. The start hook is still due from before and runs in the next frame,
    // ahead of the first step.
    t->setEnabled(true);
    step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.enabled", "a.start", "a.step", "a.frame", "a.late", "a.gui"}));
}

TEST_F(WorldFixture, FixedStepsFollowScaledTimeAndFrameTimeReadsTheStep) {
    // Notes time::delta in both hooks, because its value depends on the caller: the fixed step
    // length within onStep and the frame's scaled length within onFrame.
    struct StepProbe : Component {
        std::vector<float> stepDeltas;
        float frameDelta = 0;
        void onStep() override { stepDeltas.push_back(time::delta()); }
        void onFrame() override { frameDelta = time::delta(); }
    };
    auto* p = world.createObject("p")->addComponent<StepProbe>();
    world.frame(0.05f);  // two whole steps of 0.02, 0.01 carried over
    EXPECT_EQ(p->stepDeltas, (std::vector<float>{0.02f, 0.02f}));
    EXPECT_FLOAT_EQ(p->frameDelta, 0.05f);
    world.frame(0.01f);  // the carried 0.01 completes a third
    EXPECT_EQ(p->stepDeltas.size(), 3u);
    // At scale 0 a frame adds no scaled time, so no step falls due, but onFrame still runs and
    // reads a delta of 0.
    timeState().scale = 0.0f;
    world.frame(0.1f);
    EXPECT_EQ(p->stepDeltas.size(), 3u);
    EXPECT_FLOAT_EQ(p->frameDelta, 0.0f);
}

TEST_F(WorldFixture, APaceHoldSlowsTheNextFramesAndAPauseKeepsWhatIsLeftOfIt) {
    struct FrameProbe : Component {
        std::vector<float> deltas;
        void onFrame() override { deltas.push_back(time::delta()); }
    };
    auto* p = world.createObject("p")->addComponent<FrameProbe>();
    world.frame(0.01f);
    // A stop for 0.03 s and a quarter pace for 0.05 s, asked for together: the stop holds three
    // frames of 0.01, then the quarter pace the two left of its own.
    time::holdPace(0.0f, 0.03f);
    time::holdPace(0.25f, 0.05f);
    EXPECT_FLOAT_EQ(time::pace(), 1.0f) << "a hold starts with the next frame";
    for (int i = 0; i < 3; ++i) world.frame(0.01f);
    // The pause stands the game still and leaves the quarter pace's last 0.02 s alone.
    timeState().scale = 0.0f;
    for (int i = 0; i < 4; ++i) world.frame(0.01f);
    timeState().scale = 1.0f;
    for (int i = 0; i < 3; ++i) world.frame(0.01f);
    const std::vector<float> want{0.01f, 0, 0, 0, 0, 0, 0, 0, 0.0025f, 0.0025f, 0.01f};
    ASSERT_EQ(p->deltas.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(p->deltas[i], want[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(time::scale(), 1.0f) << "holds never write the time scale";
    EXPECT_TRUE(timeState().holds.empty());
    // Nonsense asks for nothing or for a stop, never for a speed-up.
    time::holdPace(3.0f, 0.02f);
    time::holdPace(0.5f, -1.0f);
    world.frame(0.01f);
    EXPECT_FLOAT_EQ(p->deltas.back(), 0.01f);
    time::clearPaceHolds();
}

TEST_F(WorldFixture, ReferencesReadEmptyAfterDestruction) {
    auto* t = traced("a", "a");
    Ref<Tracer> rc(t);
    Ref<SceneObject> ro(t->object());
    world.destroy(t->object());
    EXPECT_TRUE(rc);  // still there until the end of the frame
    step();
    EXPECT_FALSE(rc);
    EXPECT_FALSE(ro);
    EXPECT_EQ(rc.get(), nullptr);
    // get returns null for a lost target, whereas the arrow throws, so a stale reference is not
    // followed into freed memory.
    EXPECT_THROW(rc->Ping(), MissingReference);
    // A new object in the reused slot is not the old one.
    auto* again = traced("b", "b");
    EXPECT_FALSE(rc);
    EXPECT_NE(Ref<Tracer>(again), rc);
}

TEST_F(WorldFixture, ObjectsMarkedForDestructionAreSkippedByLookups) {
    // Covers the ways to reach a marked object: as a root by name or path, as the child of an
    // object that stays, and by tag. The kid is not passed to destroy itself; it has to be left
    // out because its root is marked.
    SceneObject* root = world.createObject("gone");
    world.createObject("kid", root)->setTag("Enemy");
    SceneObject* keeper = world.createObject("keeper");
    SceneObject* child = world.createObject("gone", keeper);
    child->setTag("Enemy");
    world.destroy(root);
    world.destroy(child);
    EXPECT_EQ(world.find("gone"), nullptr);
    EXPECT_EQ(world.findByPath("/gone"), nullptr);
    EXPECT_EQ(keeper->findChild("gone"), nullptr);
    EXPECT_EQ(world.findByPath("/keeper/gone"), nullptr);
    EXPECT_TRUE(world.findWithTag("Enemy").empty());
    step();
    // keeper remains; losing its child does not remove it.
    EXPECT_EQ(world.rootCount(), 1u);
}

// Adds components to its own object while the object is being destroyed.
class AddsOnTeardown : public Component {
public:
    void onDestroyed() override {
        // Sixteen additions, so that a component list growing while the teardown walks it would
        // probably have to move its storage.
        for (int i = 0; i < 16; ++i) object()->addComponent<Tracer>()->tag = "late";
    }
};

TEST_F(WorldFixture, ComponentsAddedByADestroyHookDoNotBreakTheTeardown) {
    SceneObject* o = world.createObject("o");
    o->addComponent<AddsOnTeardown>();
    traced("t", "t", o);
    // Shares the object with AddsOnTeardown. Its single destroyed entry shows that the teardown
    // reached it in spite of the additions, and did so once.
    o->addComponent<Tracer>()->tag = "after";
    step();
    g_trace.clear();
    world.destroy(o);
    step();
    EXPECT_EQ(world.rootCount(), 0u);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "after.destroyed"), 1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "late.create"), 0);  // a dying object makes none
}

// Takes its object out from under its parent when the object is switched off or on.
class LeavesParent : public Component {
public:
    static inline bool onEnable = false;  // else when disabled
    void onDisabled() override {
        if (!onEnable) object()->setParent(nullptr);
    }
    void onEnabled() override {
        if (onEnable) object()->setParent(nullptr);
    }
};

TEST_F(WorldFixture, AChildLeavingItsParentFromAHookDoesNotMakeItsSiblingMissTheChange) {
    for (bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate ? "switching off" : "switching on");
        SceneObject* parent = world.createObject("parent");
        if (!deactivate) parent->setActive(false);
        LeavesParent::onEnable = !deactivate;
        world.createObject("leaver", parent)->addComponent<LeavesParent>();
        Tracer* sibling = traced("sibling", "b", parent);
        g_trace.clear();
        parent->setActive(!deactivate);
        EXPECT_EQ(sibling->isRunning(), !deactivate);
        EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), deactivate ? "b.disabled" : "b.enabled"), 1);
        step();
        EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "b.frame"), deactivate ? 0 : 1);
    }
}

// Destroys its object's parent at once from its destroy hook.
class DestroysParentNow : public Component {
public:
    // The hook runs as part of the parent's own destruction, so this asks for an object that is
    // already being torn down to be destroyed again.
    void onDestroyed() override { world().destroyNow(object()->parent()); }
};

TEST_F(WorldFixture, DestroyingAnObjectAtOnceWhileItIsBeingDestroyedChangesNothing) {
    Tracer* parent = traced("parent", "p");
    traced("child", "c", parent->object())->object()->addComponent<DestroysParentNow>();
    step();
    g_trace.clear();
    world.destroy(parent->object());
    step();
    EXPECT_EQ(world.rootCount(), 0u);
    // One entry for each object: a second teardown would log its hook twice.
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "c.destroyed"), 1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "p.destroyed"), 1);
}

TEST_F(WorldFixture, FaultInAHookIsLoggedOnceAndTheFrameGoesOn) {
    auto* th = world.createObject("bad")->addComponent<Thrower>();
    traced("good", "g");
    registerComponent<Thrower>("Thrower");
    g_trace.clear();
    step(3);
    // The hook was called in all three frames, so a throw does not switch the component off. What
    // is limited is the report: one log line for three faults.
    EXPECT_EQ(th->frames, 3);
    int faults = 0;
    for (auto& l : capture->lines())
        if (l.find("fault in \"/bad\"") != std::string::npos) {
            ++faults;
            // The line has to name the hook and the exception's text besides the object, or the
            // fault could not be traced.
            EXPECT_NE(l.find("onFrame"), std::string::npos);
            EXPECT_NE(l.find("boom"), std::string::npos);
        }
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "g.frame"), 3);
}

// ---- edits during a pass ------------------------------------------------------------------------
//
// One object's hook re-parents "mover", switches "victim" off and destroys "doomed" at once, in
// each pass in turn. A watcher after it in the same pass traces where "mover" hangs, so each trace
// shows when every edit took effect: the switch-off at once (its disable hook runs inside the
// edit, lookups stop finding it), the re-parenting and the destruction when the pass ends.

class Editor : public Component {
public:
    std::string when;
    Ref<SceneObject> mover, home, victim, doomed;
    void edit(const char* hook) {
        if (when != hook) return;
        when.clear();
        g_trace.push_back(std::string("edit@") + hook);
        mover->setParent(home.get());
        victim->setActive(false);
        world().destroyNow(doomed.get());
        g_trace.push_back("after: mover@" + mover->parent()->name() + (world().find("victim") ? " victim" : "") +
                          (world().find("doomed") ? " doomed" : ""));
    }
    void onCreate() override { edit("create"); }
    void onEnabled() override { edit("enabled"); }
    void onStart() override { edit("start"); }
    void onStep() override { edit("step"); }
    void onFrame() override { edit("frame"); }
    void onLateFrame() override { edit("late"); }
    void onGuiPass() override { edit("gui"); }
    void onDisabled() override { edit("disabled"); }
    void onDestroyed() override { edit("destroyed"); }
};

// Traces its hooks with the name of the parent "mover" hangs under at that moment.
class Watcher : public Component {
public:
    Ref<SceneObject> mover;
    void mark(const char* hook) {
        SceneObject* p = mover ? mover->parent() : nullptr;
        g_trace.push_back(std::string("w.") + hook + "@" + (p ? p->name() : "-"));
    }
    void onCreate() override { mark("create"); }
    void onEnabled() override { mark("enabled"); }
    void onStart() override { mark("start"); }
    void onStep() override { mark("step"); }
    void onFrame() override { mark("frame"); }
    void onLateFrame() override { mark("late"); }
    void onGuiPass() override { mark("gui"); }
    void onDisabled() override { mark("disabled"); }
    void onDestroyed() override { mark("destroyed"); }
};

// Traces only its end.
class Ending : public Component {
public:
    std::string tag;
    void onDisabled() override { g_trace.push_back(tag + ".disabled"); }
    void onDestroyed() override { g_trace.push_back(tag + ".destroyed"); }
};

TEST_F(WorldFixture, EditsFromEachPassTakeEffectInTheDocumentedOrder) {
    // How a case sets off its pass: switching the group on or off, destroying it, or a frame.
    enum class Trigger { SwitchOn, SwitchOff, Destroy, FirstFrame, Frame };
    const std::string after = "after: mover@start";  // moved only when the pass ends; both gone at once
    struct Case {
        const char* hook;
        Trigger trigger;
        std::vector<std::string> trace;
    };
    const std::vector<Case> cases = {
        {"create", Trigger::SwitchOn,
         {"edit@create", "v.disabled", after, "w.create@start", "w.enabled@start", "d.disabled", "d.destroyed"}},
        {"enabled", Trigger::SwitchOn,
         {"edit@enabled", "v.disabled", after, "w.create@start", "w.enabled@start", "d.disabled", "d.destroyed"}},
        {"start", Trigger::FirstFrame,
         {"edit@start", "v.disabled", after, "w.start@start", "d.disabled", "d.destroyed", "w.step@home",
          "w.frame@home", "w.late@home", "w.gui@home"}},
        {"step", Trigger::Frame,
         {"edit@step", "v.disabled", after, "w.step@start", "d.disabled", "d.destroyed", "w.frame@home",
          "w.late@home", "w.gui@home"}},
        {"frame", Trigger::Frame,
         {"w.step@start", "edit@frame", "v.disabled", after, "w.frame@start", "d.disabled", "d.destroyed",
          "w.late@home", "w.gui@home"}},
        {"late", Trigger::Frame,
         {"w.step@start", "w.frame@start", "edit@late", "v.disabled", after, "w.late@start", "d.disabled",
          "d.destroyed", "w.gui@home"}},
        {"gui", Trigger::Frame,
         {"w.step@start", "w.frame@start", "w.late@start", "edit@gui", "v.disabled", after, "w.gui@start",
          "d.disabled", "d.destroyed"}},
        {"disabled", Trigger::SwitchOff,
         {"edit@disabled", "v.disabled", after, "w.disabled@start", "d.disabled", "d.destroyed"}},
        // Destroy hooks run at the end of the frame after every disable hook, children first.
        {"destroyed", Trigger::Destroy,
         {"w.step@start", "w.frame@start", "w.late@start", "w.gui@start", "w.disabled@start", "edit@destroyed",
          "v.disabled", after, "w.destroyed@start", "d.disabled", "d.destroyed"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hook);
        World w;
        SceneObject* group = w.createObject("group");
        if (k.trigger == Trigger::SwitchOn) group->setActive(false);
        SceneObject* start = w.createObject("start");
        SceneObject* mover = w.createObject("mover", start);
        SceneObject* home = w.createObject("home");
        SceneObject* victim = w.createObject("victim");
        SceneObject* doomed = w.createObject("doomed");
        victim->addComponent<Ending>()->tag = "v";
        doomed->addComponent<Ending>()->tag = "d";
        auto* e = w.createObject("editor", group)->addComponent<Editor>();
        e->mover = mover;
        e->home = home;
        e->victim = victim;
        e->doomed = doomed;
        w.createObject("watcher", group)->addComponent<Watcher>()->mover = mover;
        if (k.trigger != Trigger::SwitchOn && k.trigger != Trigger::FirstFrame) w.frame(0.02f);
        e->when = k.hook;
        g_trace.clear();
        Ref<SceneObject> gone(doomed);
        switch (k.trigger) {
            case Trigger::SwitchOn: group->setActive(true); break;
            case Trigger::SwitchOff: group->setActive(false); break;
            case Trigger::Destroy: w.destroy(group); [[fallthrough]];
            case Trigger::FirstFrame:
            case Trigger::Frame: w.frame(0.02f); break;
        }
        EXPECT_EQ(g_trace, k.trace);
        EXPECT_EQ(mover->parent(), home);
        EXPECT_FALSE(gone);
        EXPECT_FALSE(victim->activeSelf());
        EXPECT_FALSE(w.inPass());
    }
}

// Switches its own object off from its creation hook, or its parent back on from its disable hook.
class Flipper : public Component {
public:
    static inline bool offOnCreate = false;
    void onCreate() override {
        if (offOnCreate) object()->setActive(false);
    }
    void onDisabled() override {
        if (!offOnCreate) object()->parent()->setActive(true);
    }
};

TEST_F(WorldFixture, SwitchingOnDuringASwitchOffIsRefusedAndSwitchingOffAlwaysGoesThrough) {
    struct Case {
        bool offOnCreate;  // else: the parent is switched off and the hook tries to undo it
        const char* gone;  // the later component's hook that must (not) have run
        bool refused;
    };
    for (const Case k : {Case{false, "later.disabled", true}, Case{true, "later.create", false}}) {
        SCOPED_TRACE(k.offOnCreate ? "off from its creation hook" : "on from a disable hook");
        Flipper::offOnCreate = k.offOnCreate;
        SceneObject* parent = world.createObject("parent");
        if (k.offOnCreate) parent->setActive(false);
        SceneObject* o = world.createObject("flipper", parent);
        o->addComponent<Flipper>();
        Tracer* later = o->addComponent<Tracer>();  // after the flipper on the same object
        later->tag = "later";
        Tracer* sibling = traced("sibling", "s", parent);
        const size_t mark = capture->lines().size();
        g_trace.clear();
        parent->setActive(k.offOnCreate);
        EXPECT_FALSE(o->activeInHierarchy());
        EXPECT_FALSE(later->isRunning());
        EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), k.gone), k.refused ? 1 : 0);
        EXPECT_EQ(capture->containsSince(mark, "object \"/parent\": switching it on refused"), k.refused);
        EXPECT_EQ(parent->activeSelf(), k.offOnCreate);
        EXPECT_EQ(sibling->isRunning(), k.offOnCreate);  // the parent's walk went on past it
        world.destroyNow(parent);
    }
}

// Switches the next child of its parent off from its disable hook.
class SwitchesSiblingOff : public Component {
public:
    void onDisabled() override { object()->parent()->child(1)->setActive(false); }
};

TEST_F(WorldFixture, ASiblingSwitchedOffDuringItsParentsSwitchOffStillRunsItsDisableHooks) {
    SceneObject* parent = world.createObject("parent");
    world.createObject("first", parent)->addComponent<SwitchesSiblingOff>();
    Tracer* second = traced("second", "b", parent);
    step();
    g_trace.clear();
    parent->setActive(false);
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b.disabled"}));
    step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b.disabled"}));
}

// Runs a frame and clears the world for a scene load from inside a frame hook.
class Nester : public Component {
public:
    int frames = 0;
    void onFrame() override {
        ++frames;
        world().frame(0.02f);
        world().destroyAllExceptKept();
    }
};

TEST_F(WorldFixture, NestedEditsAreRefusedByTheEditCheck) {
    world.setEditChecks(true);  // on by default in debug builds; set here so every build tests it
    auto* n = world.createObject("nester")->addComponent<Nester>();
    traced("bystander", "b");
    step();
    step();
    EXPECT_EQ(n->frames, 2);
    EXPECT_EQ(world.frameIndex(), 2);
    EXPECT_EQ(world.rootCount(), 2u);
    EXPECT_TRUE(capture->containsSince(0, "running a frame refused"));
    EXPECT_TRUE(capture->containsSince(0, "clearing the world for a scene load refused"));
}

// ---- routines ----------------------------------------------------------------------------------

class Runner : public Component {
public:
    std::vector<std::string> marks;
    // Making the routine runs nothing yet. startRoutine runs the body up to its first co_await, so
    // "begin" is marked as soon as the routine starts and is missing when the start is refused.
    Routine seconds(float s) {
        marks.push_back("begin");
        co_await waitSeconds(s);
        marks.push_back("after " + std::to_string(world().frameIndex()));
    }
    Routine frames() {
        co_await nextFrame();
        marks.push_back("f" + std::to_string(world().frameIndex()));
        co_await nextFrame();
        marks.push_back("f" + std::to_string(world().frameIndex()));
    }
    Routine endOfFrame() {
        // Qualified, because within the class the plain name means this member function.
        co_await eng::endOfFrame();
        marks.push_back("eof");
    }
    void onLateFrame() override {
        if (traceLate) marks.push_back("late");
    }
    // Off by default, so that in the other tests marks holds entries from routines and delayed
    // calls alone.
    bool traceLate = false;
    void Mark() { marks.push_back("mark"); }
    // callLater finds its method by name, so Mark has to be bound here.
    static void bind(ClassBuilder<Runner>& c) { c.method("Mark", &Runner::Mark); }
};

struct RoutineFixture : WorldFixture {
    RoutineFixture() {
        registerComponent<Runner>("Runner");
        runner = world.createObject("r")->addComponent<Runner>();
        step();  // started
        runner->marks.clear();
    }
    // Owned by the world, so the pointer dangles once its object has been destroyed.
    Runner* runner;
};

TEST_F(RoutineFixture, WaitsScaledSecondsAndFrames) {
    runner->startRoutine(runner->seconds(0.1f));  // between frames: frame index 1 is next
    EXPECT_EQ(runner->marks, (std::vector<std::string>{"begin"}));
    // 0.1 s takes five frames of 0.02 s. Frames 1 to 4 reach 0.08 s, so the routine is still
    // waiting, and the next frame, number 5, completes it.
    step(4);
    EXPECT_EQ(runner->marks.size(), 1u);
    step();  // five frames of 0.02 s
    EXPECT_EQ(runner->marks.back(), "after 5");
    runner->marks.clear();
    // Started after frame 5, so the two waits end in frames 6 and 7.
    runner->startRoutine(runner->frames());
    step(2);
    EXPECT_EQ(runner->marks, (std::vector<std::string>{"f6", "f7"}));
}

TEST_F(RoutineFixture, EndOfFrameComesAfterTheFramesHooks) {
    runner->traceLate = true;
    runner->startRoutine(runner->endOfFrame());
    step();
    EXPECT_EQ(runner->marks, (std::vector<std::string>{"late", "eof"}));
}

TEST_F(RoutineFixture, DeactivationEndsRoutinesButDisablingDoesNot) {
    // 0.05 s has passed by the third frame, at 0.06 s, so five frames are more than enough.
    runner->startRoutine(runner->seconds(0.05f));
    runner->setEnabled(false);
    step(5);
    EXPECT_EQ(runner->marks.back().rfind("after", 0), 0u);  // it ran while the component was off

    runner->marks.clear();
    runner->setEnabled(true);
    runner->startRoutine(runner->seconds(0.05f));
    // Off and on again with no frame between: the deactivation itself ends the routine, and the
    // reactivation does not bring it back.
    runner->object()->setActive(false);
    runner->object()->setActive(true);
    step(5);
    EXPECT_EQ(runner->marks, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineFixture, RoutinesCannotStartOnAnInactiveObject) {
    runner->object()->setActive(false);
    // A refused start returns 0 and leaves a log line.
    EXPECT_EQ(runner->startRoutine(runner->seconds(0.0f)), 0u);
    EXPECT_TRUE(runner->marks.empty());
    EXPECT_TRUE(capture->containsSince(0, "routine not started"));
}

TEST_F(RoutineFixture, DelayedCallsSurviveStoppingRoutinesButNotDestruction) {
    // The call and the routine both fall due after two frames of 0.02 s. stopAllRoutines ends the
    // routine alone, so the mark appears and "after 2" does not.
    runner->callLater("Mark", 0.04f);
    runner->startRoutine(runner->seconds(0.04f));
    runner->stopAllRoutines();
    step(2);
    EXPECT_EQ(std::count(runner->marks.begin(), runner->marks.end(), "mark"), 1);
    EXPECT_EQ(std::count(runner->marks.begin(), runner->marks.end(), "after 2"), 0);

    // Can still be asked after the component has been freed, which the raw runner pointer cannot.
    Ref<Runner> r(runner);
    runner->callLater("Mark", 0.02f);
    world.destroy(runner->object());
    step(3);
    EXPECT_FALSE(r);  // and nothing ran on the freed component (ASan/valgrind would tell)

    auto* other = world.createObject("o")->addComponent<Runner>();
    // The name is looked up at once and not when the delay is over: the log line is there although
    // no frame has run since.
    other->callLater("NoSuchMethod", 0.0f);
    EXPECT_TRUE(capture->containsSince(0, "no method \"NoSuchMethod\""));
}

// Reads its object's children by place from its per-frame hook (inside a pass).
class ChildLister : public Component {
public:
    std::vector<std::string> seen;
    void onFrame() override {
        seen.clear();
        for (size_t i = 0; i < object()->childCount(); ++i) seen.push_back(object()->child(i)->name());
    }
};

// Destroyed and moved objects leave holes in their lists that are closed later; every way of
// reading a list (by place outside a pass and inside one, the hook order, lookups) must see the
// objects left, in order, whether the holes were closed yet or not.
TEST_F(WorldFixture, ListsThatLostObjectsReadInOrderWhetherOrNotTheirHolesAreClosed) {
    for (bool underParent : {false, true}) {
        SCOPED_TRACE(underParent ? "children of an object" : "the world's roots");
        World w;
        SceneObject* parent = underParent ? w.createObject("parent") : nullptr;
        ChildLister* lister = underParent ? parent->addComponent<ChildLister>() : nullptr;
        std::vector<SceneObject*> objects;
        for (int i = 0; i < 40; ++i) {
            SceneObject* o = w.createObject("n" + std::to_string(i), parent);
            o->addComponent<Tracer>()->tag = o->name();
            objects.push_back(o);
        }
        std::vector<std::string> left;
        auto names = [&] {
            std::vector<std::string> out;
            const size_t n = underParent ? parent->childCount() : w.rootCount();
            for (size_t i = 0; i < n; ++i) {
                SceneObject* o = underParent ? parent->child(i) : w.rootAt(i);
                if (o != parent) out.push_back(o->name());
            }
            return out;
        };
        auto framesInOrder = [&] {
            std::vector<std::string> out;
            for (const std::string& t : g_trace)
                if (t.size() > 6 && t.compare(t.size() - 6, 6, ".frame") == 0) out.push_back(t.substr(0, t.size() - 6));
            return out;
        };
        auto expectLeft = [&](const std::vector<int>& gone) {
            left.clear();
            for (int i = 0; i < 40; ++i)
                if (std::find(gone.begin(), gone.end(), i) == gone.end()) left.push_back("n" + std::to_string(i));
        };
        w.frame(0.02f);

        // Many at once: the holes reach an eighth of the list and are closed with the batch.
        std::vector<int> gone;
        for (int i = 0; i < 40; i += 3) gone.push_back(i);
        for (int i : gone) w.destroy(objects[size_t(i)]);
        w.frame(0.02f);
        expectLeft(gone);
        g_trace.clear();
        w.frame(0.02f);
        EXPECT_EQ(framesInOrder(), left);
        EXPECT_EQ(names(), left);

        // Two more, at once: their holes stay open; a hook reading by place (inside a pass) and
        // the hook order already see them gone, then a read outside a pass closes them.
        for (int i : {4, 29}) {
            w.destroyNow(objects[size_t(i)]);
            gone.push_back(i);
        }
        expectLeft(gone);
        g_trace.clear();
        w.frame(0.02f);
        EXPECT_EQ(framesInOrder(), left);
        if (lister) {
            EXPECT_EQ(lister->seen, left);
        }
        EXPECT_EQ(w.find("n4"), nullptr);
        ASSERT_NE(w.find("n5"), nullptr);
        EXPECT_EQ(names(), left);

        // One moved out and back goes to the end; the places of the others are kept right.
        SceneObject* moved = objects[5];
        SceneObject* holder = w.createObject("holder");
        moved->setParent(holder);
        moved->setParent(parent);
        std::erase(left, "n5");
        left.push_back("n5");
        std::vector<std::string> now = names();
        std::erase(now, "holder");
        EXPECT_EQ(now, left);
        w.destroyNow(objects[7]);
        std::erase(left, "n7");
        now = names();
        std::erase(now, "holder");
        EXPECT_EQ(now, left);
    }
}

// A routine that destroys its own object at once and then throws: the fault is still reported,
// without reading the freed component.
class SelfDestroyer : public Component {
public:
    Routine run() {
        co_await nextFrame();
        // Ends the component this coroutine belongs to, so nothing after it may touch a member;
        // the throw uses a literal alone.
        world().destroyNow(object());
        throw std::runtime_error("after the end");
    }
};

TEST_F(WorldFixture, ARoutineThatFreesItsOwnerAndThrowsIsReportedSafely) {
    auto* s = world.createObject("doomed")->addComponent<SelfDestroyer>();
    s->startRoutine(s->run());
    // The first frame resumes the routine, which destroys its object and throws. The second shows
    // that the world keeps running afterwards.
    step(2);
    EXPECT_EQ(world.findByPath("/doomed"), nullptr);
    EXPECT_TRUE(capture->containsSince(0, "after the end"));
}

}  // namespace
