/*
 * Each test builds a fresh world, and a console bound to that world and to a log capture. The
 * fixture registers the test types once per process, fills the scene, then routes the console's
 * output and error lines into two vectors. Scripts go in through run, ok or failure and reach
 * Gauge and Lap through the names given in their bind functions. The log, the clock and Gauge's
 * static fields outlive a test, so the constructor and destructor reset or detach what the next
 * test would otherwise inherit.
 */
#pragma once
// A small world for console tests: a registered component with a static single instance, a
// static field, a record, lists and overloads; and a console whose output the test reads.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/Console.h"
#include "core/Bind.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"

namespace consoletest {

enum class GaugeMode { Slow, Fast };

struct Lap {
    float seconds = 0;
    bool best = false;
    // Changes both fields in one call, so a call that works on a copy of the record shows up as an
    // unchanged lap.
    void Stamp(float s) {
        seconds = s;
        best = true;
    }
    static void bind(eng::ClassBuilder<Lap>& c) {
        c.field("seconds", &Lap::seconds);
        c.field("best", &Lap::best);
        c.method("Stamp", &Lap::Stamp);
    }
};

class Gauge : public eng::Component {
public:
    static inline eng::Ref<Gauge> main;  // the single instance, as game singletons keep it
    static inline eng::Vec3 heading{0, 0, 1};

    int coins = 0;
    float speed = 0;
    std::string label;
    GaugeMode mode = GaugeMode::Slow;
    Lap lap;
    std::vector<int> scores{1, 2, 3};
    std::vector<Lap> laps{Lap{}, Lap{}};
    eng::Ref<eng::SceneObject> target;
    int frames = 0;

    // The last Gauge created takes the static, replacing an earlier one.
    void onCreate() override { main = this; }
    void onFrame() override {
        ++frames;
        // Equality, not a minimum: the line is logged and "Late" created once per Gauge, during
        // its third frame.
        if (frames == 3) {
            eng::log().info("third frame");
            world().createObject("Late");
        }
    }

    // The overloads touch different fields, so the result shows which one ran: from a fresh Gauge,
    // Add(5) as int leaves coins at 5 and speed at 0. Both return the new total.
    int Add(int n) { return coins += n; }
    float Add(float f) { return speed += f; }
    void Say(std::string s) { eng::log().info(s); }
    void Break() { throw std::runtime_error("gear slipped"); }
    static int Twice(int n) { return 2 * n; }

    static void bind(eng::ClassBuilder<Gauge>& c) {
        c.staticField("main", &Gauge::main);
        c.staticField("heading", &Gauge::heading);
        c.field("coins", &Gauge::coins);
        c.field("speed", &Gauge::speed);
        c.field("label", &Gauge::label);
        c.field("mode", &Gauge::mode);
        c.field("lap", &Gauge::lap);
        c.field("scores", &Gauge::scores);
        c.field("laps", &Gauge::laps);
        c.field("target", &Gauge::target);
        c.field("frames", &Gauge::frames);
        // Both overloads are bound under one name; the template argument picks which member
        // pointer is meant.
        c.method("Add", eng::overload<int>(&Gauge::Add));
        c.method("Add", eng::overload<float>(&Gauge::Add));
        c.method("Say", &Gauge::Say);
        c.method("Break", &Gauge::Break);
        c.staticMethod("Twice", &Gauge::Twice);
    }
};

class Marker : public eng::Component {};

inline void registerTestTypes() {
    // The static's initialiser runs on the first call only, so later fixtures skip the
    // registration.
    static bool done = [] {
        // These numbers must match the enumerators' values in GaugeMode.
        eng::registerEnum<GaugeMode>("GaugeMode", {{"Slow", 0}, {"Fast", 1}});
        eng::registerRecord<Lap>("Lap");
        eng::registerComponent<Gauge>("Gauge");
        eng::registerComponent<Marker>("Marker");
        return true;
    }();
    (void)done;
}

/// /Rig (Gauge; tag Player; at (1, 2, 3))
///   /Rig/Arm (inactive; Marker)
/// /Hud
///   /Hud/Main Label
struct ConsoleFixture : ::testing::Test {
    ConsoleFixture() {
        registerTestTypes();
        eng::timeState() = eng::TimeState{};
        eng::log().addSink(capture);
        rig = world.createObject("Rig");
        rig->setTag("Player");
        rig->setPosition({1, 2, 3});
        gauge = rig->addComponent<Gauge>();
        arm = world.createObject("Arm", rig);
        // Switched off before Marker is added, so the component joins an object that is already
        // inactive.
        arm->setActive(false);
        arm->addComponent<Marker>();
        hud = world.createObject("Hud");
        world.createObject("Main Label", hud);
        // A static keeps what an earlier script wrote to it, so it is set back here.
        Gauge::heading = {0, 0, 1};
        console.setOutput([this](const std::string& line) { out.push_back(line); });
        console.setErrorOutput([this](const std::string& line) { err.push_back(line); });
    }
    // The log is shared by the whole process; a sink left in it would go on collecting later
    // tests' lines.
    ~ConsoleFixture() override { eng::log().removeSink(capture); }

    /// Runs a script named t.script; returns the exit code.
    int run(const std::string& script) { return console.runText(script, "t.script"); }
    /// Runs a script that must succeed.
    void ok(const std::string& script) {
        EXPECT_EQ(run(script), 0) << script << "\n" << console.lastError();
    }
    /// The failure line of a script that must fail.
    std::string failure(const std::string& script) {
        // Only exit code 1 passes; the last error is returned even when this check fails.
        EXPECT_EQ(run(script), 1) << script;
        return console.lastError();
    }

    // Declared before the console, which is built from it and the world: members initialise in
    // declaration order.
    std::shared_ptr<eng::CaptureSink> capture = std::make_shared<eng::CaptureSink>();
    eng::World world;
    eng::SceneObject* rig = nullptr;
    eng::SceneObject* arm = nullptr;
    eng::SceneObject* hud = nullptr;
    Gauge* gauge = nullptr;
    eng::Console console{world, capture};
    std::vector<std::string> out;
    std::vector<std::string> err;
};

}  // namespace consoletest
