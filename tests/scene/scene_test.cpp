// Scene files: loading, templates, references, load errors, background loads and asset paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <future>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/Bind.h"
#include "core/Log.h"
#include "core/Time.h"
#include "assets/Assets.h"
#include "scene/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Text.h"

using namespace eng;

namespace {

// The numbers given to registerEnum in the fixture, Slow 0 and Fast 1, must follow the order here;
// if only one side is reordered, a name in a scene file loads as the other mode.
enum class Mode { Slow, Fast };

// A record held by value inside Probe, so that loading also covers a field with fields of its own.
struct Clock {
    float seconds = 0;
    bool running = false;
    static void bind(ClassBuilder<Clock>& c) {
        c.field("seconds", &Clock::seconds);
        c.field("running", &Clock::running);
    }
};

// The defaults differ from what the Good scene is expected to set (count 0 against 7, speed 0
// against 2.5, Slow against Fast), so a field the loader skips fails its check instead of passing
// by luck.
class Probe : public Component {
public:
    int count = 0;
    float speed = 0;
    std::string label;
    bool flag = false;
    Vec3 offset{0};
    Vec4 tint{0};
    Mode mode = Mode::Slow;
    Ref<SceneObject> target;
    Ref<Probe> peer;
    std::vector<Ref<SceneObject>> points;
    Clock clock;
    // What creation saw: fields are in place before the first hook runs.
    int countAtCreate = -1;
    bool targetAtCreate = false;
    bool lastRootAtCreate = false;
    void onCreate() override {
        // Copies what is already set at this moment; the loader must fill fields and resolve
        // references before it calls this hook. The starting value of -1 tells a hook that never
        // ran from a count of 0.
        countAtCreate = count;
        targetAtCreate = static_cast<bool>(target);
        // True only if an object named Enemy2 already exists when this hook runs, which is how a
        // test sees that the hooks wait until the later roots are built.
        lastRootAtCreate = world().find("Enemy2") != nullptr;
    }
    // These strings are the keys a scene file must use; a key not bound here, such as "cuont", is
    // reported as an unknown field.
    static void bind(ClassBuilder<Probe>& c) {
        c.field("count", &Probe::count);
        c.field("speed", &Probe::speed);
        c.field("label", &Probe::label);
        c.field("flag", &Probe::flag);
        c.field("offset", &Probe::offset);
        c.field("tint", &Probe::tint);
        c.field("mode", &Probe::mode);
        c.field("target", &Probe::target);
        c.field("peer", &Probe::peer);
        c.field("points", &Probe::points);
        c.field("clock", &Probe::clock);
    }
};

struct SceneFixture : ::testing::Test {
    SceneFixture() : scenes(world, GAME_TEST_DIR "/scene/assets") {
        static bool registered = [] {
            registerEnum<Mode>("Mode", {{"Slow", 0}, {"Fast", 1}});
            registerRecord<Clock>("Clock");
            registerComponent<Probe>("Probe");
            registerWidgetTypes();
            return true;
        }();
        (void)registered;
        timeState() = TimeState{};
        capture = std::make_shared<CaptureSink>();
        log().addSink(capture);
        std::string error;
        EXPECT_TRUE(scenes.loadSceneList(error)) << error;
    }
    ~SceneFixture() override { log().removeSink(capture); }
    Probe* probe(const std::string& path) {
        SceneObject* o = world.findByPath(path);
        return o ? o->getComponent<Probe>() : nullptr;
    }
    World world;
    SceneManager scenes;
    std::shared_ptr<CaptureSink> capture;
};

TEST_F(SceneFixture, LoadsObjectsFieldsReferencesAndTemplates) {
    ASSERT_TRUE(scenes.loadScene("Good"));
    SceneObject* holder = world.findByPath("/Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->tag(), "Player");
    EXPECT_EQ(holder->layer(), 8);
    EXPECT_EQ(holder->position(), Vec3(1, 2, 3));
    EXPECT_NEAR(holder->forward().x, 1.0f, 1e-5f);  // turned 90 degrees about +Y: +Z onto +X
    EXPECT_FALSE(world.findByPath("/Holder/Child")->activeSelf());

    Probe* p = holder->getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "荷花");
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->tint, Vec4(1, 0, 0, 1));
    EXPECT_EQ(p->mode, Mode::Fast);
    EXPECT_EQ(p->target.get(), world.findByPath("/Holder/Child"));
    EXPECT_EQ(p->peer.get(), probe("/Enemy"));
    // ASSERT, since the next check indexes element 1.
    ASSERT_EQ(p->points.size(), 2u);
    EXPECT_EQ(p->points[1].get(), world.findByPath("/Enemy/Eye"));
    EXPECT_FLOAT_EQ(p->clock.seconds, 4.5f);
    EXPECT_TRUE(p->clock.running);
    EXPECT_EQ(p->countAtCreate, 7);
    EXPECT_TRUE(p->targetAtCreate);

    // Each template instance refers to its own objects, whatever the instance is called.
    EXPECT_EQ(probe("/Enemy")->target.get(), world.findByPath("/Enemy/Eye"));
    EXPECT_EQ(probe("/Enemy2")->target.get(), world.findByPath("/Enemy2/Eye"));
    EXPECT_EQ(probe("/Enemy2/Eye")->target.get(), world.findByPath("/Enemy2"));
    EXPECT_EQ(world.findByPath("/Enemy")->position(), Vec3(0, 0, 10));
}

TEST_F(SceneFixture, RotationsAreEulerDegreesOrQuaternions) {
    ASSERT_TRUE(scenes.loadScene("Turned"));
    for (const char* name : {"/ByDegrees", "/ByQuaternion", "/Unnormalised"}) {
        SCOPED_TRACE(name);
        const Vec3 f = world.findByPath(name)->forward();  // 90 degrees about +Y: +Z onto +X
        EXPECT_NEAR(f.x, 1.0f, 1e-5f);
        EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    }
}

TEST_F(SceneFixture, CreationHooksOfTheFirstRootFindTheLastRootActive) {
    ASSERT_TRUE(scenes.loadScene("Good"));
    EXPECT_TRUE(probe("/Holder")->lastRootAtCreate);
}

TEST_F(SceneFixture, BadFilesAreReportedAndLeaveTheCurrentSceneAlone) {
    struct Case {
        const char* scene;
        std::vector<const char*> mustName;
    };
    const Case cases[] = {
        {"BadSyntax", {"scenes/BadSyntax.json:3:", "syntax error"}},
        {"BadKind", {"scenes/BadKind.json", "\"/A/B\"", "unknown component kind \"NoSuchKind\""}},
        {"BadField", {"scenes/BadField.json", "\"/A\"", "component Probe", "field \"cuont\"", "unknown field"}},
        {"BadType", {"scenes/BadType.json", "component Probe", "field \"count\"", "expected an integer", "\"seven\""}},
        {"BadRef", {"scenes/BadRef.json", "field \"target\"", "\"/A/Missing\" leads nowhere"}},
        {"BadLayer", {"scenes/BadLayer.json", "unknown layer \"nowhere\""}},
        // Numbers the field cannot hold are refused, not wrapped or made infinite.
        {"WideLayer", {"scenes/WideLayer.json", "\"/A\"", "layer 4294967301 is outside 0..31"}},
        {"WideEnum", {"scenes/WideEnum.json", "field \"mode\"", "expected a value of Mode", "4294967297"}},
        {"WideCount", {"scenes/WideCount.json", "field \"count\"", "integer 18446744073709551615 is outside -2147483648 to 2147483647"}},
        {"WideFloat", {"scenes/WideFloat.json", "field \"speed\"", "number 1e+300 is beyond the float range"}},
        {"WidePosition", {"scenes/WidePosition.json", "\"/A\"", "beyond the float range"}},
        {"ZeroTurn", {"scenes/ZeroTurn.json", "\"/A\"", "a quaternion of non-zero length"}},
        {"ShortTurn", {"scenes/ShortTurn.json", "\"/A\"", "\"rotation\" must be [x, y, z]"}},
        {"HugeNumber", {"scenes/HugeNumber.json:2:19:", "number 1e400 is beyond the range of numbers"}},
        // A key written twice is named with its object, component and field.
        {"TwiceField", {"scenes/TwiceField.json", "\"/A\"", "component Probe", "field \"count\"", "set twice"}},
        {"TwiceKey", {"scenes/TwiceKey.json", "object \"/A/B\"", "key \"tag\" is written twice"}},
        {"TwiceInRecord", {"scenes/TwiceInRecord.json", "field \"clock\"", "key \"seconds\" is written twice in Clock"}},
        // Objects whose template fails are named by their path, not "/?".
        {"MissingTemplate", {"scenes/MissingTemplate.json", "object \"/Holder/Gate\"", "templates/NoSuch.json"}},
        {"SelfTemplate", {"templates/Itself.json", "object \"/Loop/(templates/Itself.json)\"", "includes itself"}},
        {"NotListed", {"not in the scene list"}},
    };
    ASSERT_TRUE(scenes.loadScene("Second"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string error;
        EXPECT_FALSE(scenes.loadScene(c.scene, &error));
        for (const char* part : c.mustName) EXPECT_NE(error.find(part), std::string::npos) << error;
        // Nothing of the bad scene, and all of the old one.
        EXPECT_EQ(world.rootCount(), 1u);
        EXPECT_NE(world.findByPath("/Other"), nullptr);
        EXPECT_EQ(scenes.activeScene(), "Second");
    }
}

TEST_F(SceneFixture, TemplatesThatDoubleAtEachLevelAreRefusedAtTheObjectLimit) {
    // 30 small files, each using the next twice, ask for 2^30 objects.
    ASSERT_TRUE(scenes.loadScene("Second"));
    std::string error;
    EXPECT_FALSE(scenes.loadScene("Expand", &error));
    for (const char* part : {"scenes/Expand.json", "object \"/Swarm/Top\"", "more than 100000 objects"})
        EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_NE(world.findByPath("/Other"), nullptr);
    EXPECT_EQ(error.find("/?"), std::string::npos) << error;
}

TEST_F(SceneFixture, AButtonCallsTheSceneObjectItselfWithNoComponentBetween) {
    ASSERT_TRUE(scenes.loadScene("Buttons"));
    SceneObject* panel = world.findByPath("/Panel");
    auto button = [&](const char* path) { return world.findByPath(path)->getComponent<Button>(); };
    button("/Hide")->click();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(world.find("Title"), nullptr);  // the panel's tree is switched off with it
    // No kind named: no component has setActive, so the object's own table takes the call.
    button("/Show")->click();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_NE(world.findByPath("/Panel/Shown"), nullptr);
    // Reported once a process: a fresh name each time the test runs.
    static int round = 0;
    const std::string method = "vanish" + std::to_string(++round);
    ASSERT_EQ(button("/Wrong")->onClick.at(0).method, "vanish");
    button("/Wrong")->onClick[0].method = method;
    button("/Wrong")->click();
    button("/Wrong")->click();
    size_t reported = 0;
    for (auto& line : capture->lines())
        if (line.find("/Wrong:Button.onClick[0]: a scene object has no method \"" + method + "\"") != std::string::npos)
            ++reported;
    EXPECT_EQ(reported, 1u);
}

TEST_F(SceneFixture, SingleModeLoadKeepsOnlyKeptObjects) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    SceneObject* kept = world.createObject("Kept");
    world.keepAcrossLoads(kept);
    // A Ref turns empty when its object is destroyed, so it can be tested after the load, when a
    // raw pointer would dangle.
    Ref<SceneObject> other(world.findByPath("/Other"));
    ASSERT_TRUE(scenes.loadScene("Good"));
    EXPECT_FALSE(other);
    EXPECT_EQ(world.findByPath("/Kept"), kept);
    EXPECT_NE(world.findByPath("/Holder"), nullptr);
}

TEST_F(SceneFixture, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    auto load = scenes.loadSceneAsync("Good");
    // Must come before the first frame, or the load could activate before the hold is in place.
    load->setAllowActivation(false);
    // Ends after 500 rounds, at least one second of sleeping, so a stuck load fails the checks
    // below instead of hanging. The frames let the manager advance; the sleep gives the background
    // work real time.
    for (int i = 0; i < 500 && load->progress() < 0.9f; ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Extra frames show that the load stays at 0.9 and was not just caught passing through it.
    for (int i = 0; i < 5; ++i) world.frame(0.02f);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_NE(world.findByPath("/Other"), nullptr);  // the old scene is still there
    EXPECT_EQ(world.findByPath("/Holder"), nullptr);

    load->setAllowActivation(true);
    world.frame(0.02f);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(world.findByPath("/Other"), nullptr);
    EXPECT_NE(world.findByPath("/Holder"), nullptr);
    EXPECT_EQ(scenes.activeScene(), "Good");
}

// The web page fetches later stages' files after it starts: a load of such a scene waits for
// them, its bar following their arrival, and reads once they are all there; other scenes load
// meanwhile, and a single-mode load does not wait.
TEST_F(SceneFixture, ABackgroundLoadWaitsForItsFilesToArrive) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    float arrived = 0.5f;
    std::vector<std::string> asked;
    scenes.setFilesArrived([&](const std::string& scene) {
        asked.push_back(scene);
        return scene == "Good" ? arrived : 1.0f;
    });
    auto load = scenes.loadSceneAsync("Good");
    for (int i = 0; i < 20; ++i) world.frame(0.02f);
    EXPECT_FALSE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 0.05f);
    EXPECT_NE(world.findByPath("/Other"), nullptr);
    EXPECT_EQ(world.findByPath("/Holder"), nullptr);
    EXPECT_EQ(asked.front(), "Good");

    arrived = 1.0f;
    for (int i = 0; i < 500 && !load->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(load->isDone());
    EXPECT_NE(world.findByPath("/Holder"), nullptr);

    arrived = 0.0f;
    EXPECT_TRUE(scenes.loadScene("Good"));  // at once: what is not there is an error of its own
    auto other = scenes.loadSceneAsync("Second");
    for (int i = 0; i < 500 && !other->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(other->isDone());
    EXPECT_NE(world.findByPath("/Other"), nullptr);
}

// Starts another background load when the scene it belongs to is taken down.
class LoadOnTeardown : public Component {
public:
    std::shared_ptr<AsyncLoad> next;
    void onDestroyed() override {
        next = world().module<SceneManager>()->loadSceneAsync("Second");
        next->setAllowActivation(false);
    }
};

TEST_F(SceneFixture, ALoadStartedWhileAnotherActivatesLeavesThatOneWhole) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    // Not marked as kept, so activating Good destroys it and fires the hook.
    world.createObject("Starter")->addComponent<LoadOnTeardown>();
    auto load = scenes.loadSceneAsync("Good");
    for (int i = 0; i < 500 && !load->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_NE(world.findByPath("/Holder"), nullptr);
}

// The stage gate starts a background load held behind its bar; a later request of another
// kind makes its scene active first. The held load must not replace it when let go.
TEST_F(SceneFixture, TheLatestRequestWinsOverAnOlderHeldBackgroundLoad) {
    struct Case {
        const char* how;
        std::function<void(SceneManager&)> later;
    };
    const std::vector<Case> cases = {
        {"load at once", [](SceneManager& s) { ASSERT_TRUE(s.loadScene("Second")); }},
        {"requested load", [](SceneManager& s) { s.requestLoad("Second"); }},
        {"background load", [](SceneManager& s) { s.loadSceneAsync("Second"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(scenes.loadScene("Good"));
        auto gate = scenes.loadSceneAsync("Good");
        gate->setAllowActivation(false);
        for (int i = 0; i < 500 && !gate->readingFinished(); ++i) {
            world.frame(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(gate->readingFinished());
        c.later(scenes);
        for (int i = 0; i < 500 && scenes.activeScene() != "Second"; ++i) {
            world.frame(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(scenes.activeScene(), "Second");
        gate->setAllowActivation(true);
        for (int i = 0; i < 5; ++i) world.frame(0.02f);
        EXPECT_EQ(scenes.activeScene(), "Second");
        EXPECT_NE(world.findByPath("/Other"), nullptr);
        EXPECT_TRUE(gate->isDone());
        EXPECT_TRUE(gate->dropped());
        EXPECT_FALSE(gate->failed());
    }
}

TEST_F(SceneFixture, ALaterBackgroundLoadStillActivatesAfterAnOlderOne) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    auto first = scenes.loadSceneAsync("Good");
    auto later = scenes.loadSceneAsync("Second");
    later->setAllowActivation(false);
    for (int i = 0; i < 500 && !first->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(scenes.activeScene(), "Good");
    EXPECT_FALSE(later->isDone());
    later->setAllowActivation(true);
    for (int i = 0; i < 500 && !later->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(later->dropped());
    EXPECT_EQ(scenes.activeScene(), "Second");
}

// Thousands of background loads asked for in one frame (a recording's load lines) cost a few:
// all but the newest few are dropped, most before they read anything, and the newest wins.
TEST_F(SceneFixture, ThousandsOfLoadsInOneFrameReadOnlyAFew) {
    for (bool lockstep : {false, true}) {
        SCOPED_TRACE(lockstep ? "lockstep" : "free-running");
        ASSERT_TRUE(scenes.loadScene("Second"));
        scenes.setLockstep(lockstep);
        std::vector<std::shared_ptr<AsyncLoad>> loads;
        for (int i = 0; i < 2000; ++i) loads.push_back(scenes.loadSceneAsync(i % 2 ? "Good" : "Second"));
        for (int i = 0; i < 500 && !loads.back()->isDone(); ++i) {
            world.frame(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(loads.back()->isDone());
        EXPECT_FALSE(loads.back()->dropped());
        EXPECT_EQ(scenes.activeScene(), "Good");
        size_t dropped = 0, read = 0;
        for (const auto& l : loads) {
            dropped += l->dropped();
            read += l->workerFinished();
        }
        EXPECT_GE(dropped, loads.size() - SceneManager::kMaxLoadsInFlight);
        EXPECT_LE(read, 2 * SceneManager::kMaxLoadsInFlight);
    }
    scenes.setLockstep(false);
}

// In lockstep a load is seen to progress at the same frames however fast the worker is: not
// earlier when it is already through, not later when it is behind (the frame waits).
TEST_F(SceneFixture, InLockstepABackgroundLoadProgressesAtFixedFrames) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    scenes.setLockstep(true);
    for (int pause : {0, 30}) {
        SCOPED_TRACE("ms the worker gets before each frame: " + std::to_string(pause));
        auto load = scenes.loadSceneAsync("Good");
        load->setAllowActivation(false);
        EXPECT_FLOAT_EQ(load->progress(), 0.0f);
        for (std::int64_t f = 1; f <= 4; ++f) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            world.frame(0.02f);
            const bool read = f >= SceneManager::kLockstepReadFrames;
            EXPECT_EQ(load->readingFinished(), read) << "frame " << f;
            EXPECT_FLOAT_EQ(load->progress(), read ? 0.9f : 0.1f) << "frame " << f;
        }
        load->setAllowActivation(true);
        world.frame(0.02f);
        EXPECT_TRUE(load->isDone());
        ASSERT_TRUE(scenes.loadScene("Second"));
    }
}

TEST_F(SceneFixture, BackgroundLoadOfABadSceneFailsAndChangesNothing) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    auto load = scenes.loadSceneAsync("BadRef");
    for (int i = 0; i < 500 && !load->isDone(); ++i) {
        world.frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A failed load also counts as done, which ends the loop above; failed() tells the two
    // outcomes apart.
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    EXPECT_NE(load->error().find("leads nowhere"), std::string::npos);
    EXPECT_NE(world.findByPath("/Other"), nullptr);
    EXPECT_TRUE(capture->containsSince(0, "scene load failed"));
}

TEST_F(SceneFixture, TemplatesInstantiateUnderAParent) {
    ASSERT_TRUE(scenes.loadScene("Second"));
    SceneObject* parent = world.findByPath("/Other");
    SceneObject* e = scenes.instantiate("templates/Enemy.json", parent);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent(), parent);
    // The reference must reach the instance's own Eye even though the instance now sits below
    // /Other and not at the root.
    EXPECT_EQ(e->getComponent<Probe>()->target.get(), e->findChild("Eye"));
    std::string error;
    EXPECT_EQ(scenes.instantiate("templates/Nope.json", nullptr, &error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST_F(SceneFixture, AReferenceThatLeadsNowhereInANestedTemplateNamesThatTemplate) {
    std::string error;
    EXPECT_EQ(scenes.instantiate("templates/UsesBadInner.json", nullptr, &error), nullptr);
    EXPECT_NE(error.find("templates/BadInnerRef.json"), std::string::npos) << error;
    // The error gives the place in the built tree, with the instance's new name, while the next
    // check expects the reference as the template itself spells it, starting at /Inner.
    EXPECT_NE(error.find("\"/Outer/Renamed/Eye\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"/Inner/Missing\" leads nowhere"), std::string::npos) << error;
    // No scene was loaded here, so any root at all would be a leftover of the failed build.
    EXPECT_EQ(world.rootCount(), 0u);
}

TEST_F(SceneFixture, AssetPathsStayInsideTheAssetFolder) {
    const char* outside[] = {"/etc/passwd", "../scene_test.cpp", "templates/../../scene_test.cpp", ""};
    for (const char* p : outside) {
        SCOPED_TRACE(p);
        std::string error;
        EXPECT_FALSE(assets::readText(p, error).has_value());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(assets::readText("templates/../scenes/Second.json", error).has_value()) << error;
    // A folder is not a text: it is refused as such, not read as an empty file.
    for (const char* folder : {"templates", "."}) {
        SCOPED_TRACE(folder);
        error.clear();
        EXPECT_FALSE(assets::readText(folder, error).has_value());
        EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    }
}

}  // namespace

// A link inside the asset folder that leads out of it is refused however the path reaches it,
// also through a folder that does not exist followed by "..".
// The scene list's "touchOnly": layers by name, each touching only those it lists; a name that is
// no layer, a list that is not one, or a pair listed one way only is refused, naming it.
TEST(SceneList, TouchOnlyNamesLayersAndRefusesWhatItCannotRead) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("scene-list-test-" + std::to_string(::getpid()));
    const std::string before = assets::root();
    const std::string head = R"({"scenes": ["A"], "layers": {"0": "base", "11": "shots", "12": "hits"})";
    struct Case {
        const char* touchOnly;
        const char* error;  // empty: read, with hits touching only shots
    } cases[] = {
        {R"({"hits": ["shots"], "shots": ["hits"]})", ""},
        {R"({"nope": ["shots"]})", R"(layer "nope" is not a named layer)"},
        {R"({"hits": ["shots", "nope"]})", R"(the layer touched by "hits", "nope" is not a named layer)"},
        {R"({"hits": "shots"})", R"("hits" must list layer names)"},
        {R"(["hits"])", R"("touchOnly" must map)"},
        {R"({"hits": ["shots"], "shots": ["base"]})", R"("hits" touches "shots", whose own list leaves it out)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touchOnly);
        fs::remove_all(top);
        fs::create_directories(top / "scenes");
        std::ofstream(top / "scenes" / "scenes.json") << head << R"(, "touchOnly": )" << c.touchOnly << "}";
        World world;
        SceneManager scenes(world, top.string());
        std::string error;
        const bool read = scenes.loadSceneList(error);
        EXPECT_EQ(read, !*c.error) << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find("scenes/scenes.json"), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(scenes.layerTouches().size(), 2u);
        EXPECT_EQ(scenes.layerTouches()[0].layer, 12);
        EXPECT_EQ(scenes.layerTouches()[0].touches, std::vector<int>{11});
    }
    assets::setRoot(before);
    fs::remove_all(top);
}

TEST(AssetPaths, LinksOutOfTheFolderAreRefusedBehindAMissingFolder) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("asset-link-test-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top / "assets");
    std::ofstream(top / "secret.txt") << "outside";
    fs::create_directory_symlink(top, top / "assets" / "out");
    const std::string before = assets::root();
    assets::setRoot((top / "assets").string());
    for (const char* p : {"out/secret.txt", "nope/../out/secret.txt", "nope/../nope/../out/secret.txt"}) {
        SCOPED_TRACE(p);
        std::string error;
        EXPECT_FALSE(assets::readText(p, error).has_value());
        EXPECT_NE(error.find("outside the asset folder"), std::string::npos) << error;
    }
    assets::setRoot(before);
    fs::remove_all(top);
}

// An asset that is a named pipe, a socket or a link to one is refused at once, not read (a
// pipe with no writer would hold the loader for ever). A read that does block is released by
// opening the pipe's other end, so that a fault fails the test instead of hanging it.
TEST(AssetPaths, NamedPipesAndOtherSpecialFilesAreRefusedWithoutWaiting) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("asset-special-test-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top);
    ASSERT_EQ(mkfifo((top / "pipe.json").c_str(), 0644), 0);
    fs::create_symlink(top / "pipe.json", top / "link-to-pipe.json");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (top / "socket.json").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string before = assets::root();
    assets::setRoot(top.string());

    const std::pair<const char*, const char*> cases[] = {
        {"pipe.json", "is a named pipe, not a file"},
        {"link-to-pipe.json", "is a named pipe, not a file"},
        {"socket.json", "is a socket, not a file"},
    };
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        std::string readError, resolveError;
        auto read = std::async(std::launch::async, [&, f = file] { return assets::readText(f, readError); });
        if (read.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            const int writer = ::open((top / "pipe.json").c_str(), O_WRONLY);
            ::close(writer);
            ADD_FAILURE() << "the read waited on the pipe";
        }
        EXPECT_FALSE(read.get().has_value());
        EXPECT_NE(readError.find(std::string("asset \"") + file + "\" " + why), std::string::npos) << readError;
        // Pictures are opened by full path: the path is refused already.
        EXPECT_FALSE(assets::resolve(file, resolveError).has_value());
        EXPECT_NE(resolveError.find(why), std::string::npos) << resolveError;
    }
    assets::setRoot(before);
    ::close(sock);
    fs::remove_all(top);
}
