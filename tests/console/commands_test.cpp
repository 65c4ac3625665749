// Frames and time, waiting, the log, the store, script errors, and extending the language.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ConsoleFixture.h"
#include "store/Store.h"

using namespace eng;
using consoletest::ConsoleFixture;
using consoletest::Gauge;

namespace {

TEST_F(ConsoleFixture, FramesAndSecondsRunWholeFrames) {
    ok("frames 3\n"
       "expect Gauge.main.frames == 3\n"
       "dt 0.1\n"
       "seconds 1\n"
       "expect Gauge.main.frames == 13\n");
    EXPECT_NEAR(timeState().time, 3.0 / 60 + 1.0, 1e-5);
    timeState().scale = 0.5f;
    ok("seconds 1");
    EXPECT_EQ(gauge->frames, 33);  // half-speed time: twice the frames
    ok("frames 0\nseconds 0");
    EXPECT_EQ(gauge->frames, 33);
}

TEST_F(ConsoleFixture, SecondsGiveUpWhenTimeStandsStill) {
    timeState().scale = 0.0f;
    EXPECT_EQ(failure("seconds 1"),
              "t.script:1: expected 1 seconds of scaled time to pass; found 0 after 600 frames without any (time scale 0)");
}

TEST_F(ConsoleFixture, DtSetsTheFrameLength) {
    ok("dt 0.25\nframes 2");
    EXPECT_DOUBLE_EQ(timeState().time, 0.5);
    EXPECT_FLOAT_EQ(console.frameTime(), 0.25f);
    const std::pair<const char*, const char*> refused[] = {
        {"dt 0", "0"}, {"dt -1", "-1"}, {"dt 1e300", "1e+300"} /* was infinity as a float */, {"dt 1.5", "1.5"}};
    for (const auto& [script, found] : refused)
        EXPECT_EQ(failure(script), "t.script:1: dt needs a frame length above 0 and at most 1 second; found " +
                                       std::string(found))
            << script;
    EXPECT_FLOAT_EQ(console.frameTime(), 0.25f);
    EXPECT_EQ(failure("frames -1"), "t.script:1: frames needs a number of at least 0; found -1");
    EXPECT_EQ(failure("frames 1.5"), "t.script:1: frames needs a number of frames (an integer); found 1.5, a float 1.5");
}

TEST_F(ConsoleFixture, UntilRunsFramesUntilTheExpectationHolds) {
    ok("until Gauge.main.frames >= 5\n"
       "until Gauge.main.frames >= 5\n");  // holds already: no frame
    EXPECT_EQ(gauge->frames, 5);
    EXPECT_EQ(failure("until Gauge.main.frames == -1 max 4"),
              "t.script:1: expected Gauge.main.frames == -1 in at most 4 frames; found 9");
    EXPECT_EQ(gauge->frames, 9);
    EXPECT_EQ(failure("until Gauge.main.frames ~= 0 within 0.5 max 0"),
              "t.script:1: expected Gauge.main.frames ~= 0 within 0.5 in at most 0 frames; found 9");
    EXPECT_EQ(gauge->frames, 9);
}

TEST_F(ConsoleFixture, UntilWaitsForAnObjectThatIsNotThereYet) {
    ok("until /Late.active == true max 10");
    EXPECT_EQ(gauge->frames, 3);  // made on the third frame
    EXPECT_EQ(failure("until /Never.active == true max 2"),
              "t.script:1: expected /Never.active == true in at most 2 frames; found path \"/Never\" leads nowhere: "
              "no root object \"Never\"");
    // Faults other than a missing path end the wait at once.
    EXPECT_EQ(failure("until Gauge.main.nothing == 1"), "t.script:1: Gauge.main (a Gauge) has no member \"nothing\"");
    EXPECT_EQ(gauge->frames, 5);
}

TEST_F(ConsoleFixture, ExpectLogLooksSinceThePreviousExpectLog) {
    ok("call Gauge.main.Say(\"alpha\")\n"
       "expect nolog \"beta\"\n"
       "expect log \"alph\"\n"
       "expect nolog \"alpha\"\n"  // seen by the previous expect log
       "call Gauge.main.Say(\"beta\")\n"
       "expect nolog \"alpha\"\n"
       "frames 3\n"
       "expect log \"third frame\"\n");
    EXPECT_EQ(failure("expect log \"alpha\""),
              "t.script:1: expected a log line containing \"alpha\" since the previous expect log; found none among 0 "
              "new lines");
    EXPECT_EQ(failure("call Gauge.main.Say(\"gamma\")\nexpect nolog \"amm\""),
              "t.script:2: expected no log line containing \"amm\" since the previous expect log; found \"gamma\"");
    // A failed expect log leaves the mark where it was.
    EXPECT_EQ(failure("expect log \"delta\""),
              "t.script:1: expected a log line containing \"delta\" since the previous expect log; found none among 1 "
              "new lines (the last: \"gamma\")");
    ok("expect log \"gamma\"");
    EXPECT_EQ(failure("expect log alpha"),
              "t.script:1: unknown name \"alpha\"");
}

struct StoreFixture : ConsoleFixture {
    StoreFixture() {
        folder = std::filesystem::temp_directory_path() /
                 ("console-store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        store = std::make_unique<Store>((folder / "store.db").string());
        world.addModule(store.get());
    }
    ~StoreFixture() override {
        world.removeModule(store.get());
        store.reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::unique_ptr<Store> store;
};

TEST_F(StoreFixture, StoreCommandsWriteTypedValues) {
    ok("store set coins int 5\n"
       "store set best float 95.5\n"
       "store set who string \"荷 花\"\n"
       "store set gone int 1\n"
       "store del gone\n"
       "expect store coins == 5\n"
       "expect store best ~= 95.5\n"
       "expect store who == \"荷 花\"\n"
       "expect store gone == none\n"
       "expect store never == none\n"
       "store get best\n"
       "store get who\n"
       "store get coins\n"
       "store get never\n");
    EXPECT_EQ(out, (std::vector<std::string>{"best: float 95.5", "who: string \"荷 花\"", "coins: int 5", "never: none"}));
    ASSERT_TRUE(store->get("coins"));
    EXPECT_EQ(std::get<std::int32_t>(*store->get("coins")), 5);
    EXPECT_EQ(std::get<float>(*store->get("best")), 95.5f);
    EXPECT_EQ(std::get<std::string>(*store->get("who")), "荷 花");
    EXPECT_FALSE(store->has("gone"));
}

TEST_F(StoreFixture, StoreExpectationsAndBadStoreLines) {
    store->setFloat("time", 12.25f);
    store->setInt("tries", 3);
    ok("expect store time ~= 12.2 within 0.1\nexpect store tries >= 3");
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"expect store tries == 4", "expected store tries == 4; found 3"},
        {"expect store missing == 0", "expected store missing == 0; found none"},
        {"expect store tries == 1 + 1", "expected store tries == 1 + 1; found 3 == 2"},
        {"store set k int 2.5", "store set k int needs a 32-bit integer; found 2.5"},
        {"store set k int 3000000000", "store set k int needs a 32-bit integer; found 3000000000"},
        {"store set k string hello", "unknown name \"hello\""},
        {"store set k bool true", "store set needs a type (int, float or string); found \"bool\""},
        {"store put k", "store needs get, set or del; found \"put\""},
        {"store get", "store needs a store key; found the end of the line"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.line), std::string("t.script:1: ") + c.error) << c.line;
    EXPECT_FALSE(store->has("k"));
    world.removeModule(store.get());
    EXPECT_EQ(failure("store get tries"), "t.script:1: no store is open");
}

TEST_F(ConsoleFixture, FailuresNameTheScriptLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\njump 3", "t.script:2: unknown command \"jump\""},
        {"\n\n# a comment\nexpect /Canvasz/Nope.active == true  # trailing comment",
         "t.script:4: path \"/Canvasz/Nope\" leads nowhere: no root object \"Canvasz\""},
        {"frames 1\r\nprint \"open", "t.script:2: syntax error: the string is not closed (column 7)"},
        {"frames", "t.script:1: frames needs a number of frames; found the end of the line"},
        {"frames 2 3", "t.script:1: unexpected \"3\" after the frames command (column 10)"},
        {"frames 1\n   = 3", "t.script:2: syntax error: a line starts with a command; found \"=\""},
        {"expect Gauge.foo == 1", "t.script:1: Gauge has no static member \"foo\""},
        {"print (1, 2",
         "t.script:1: syntax error: expected \")\" to close the vector; found the end of the line (column 12)"},
        {"print $x", "t.script:1: $x is not set (let x ...)"},
        {"quit now", "t.script:1: unexpected \"now\" after the quit command (column 6)"},
        {"print \"a\" \"b\"", "t.script:1: unexpected \"\"b\"\" after the print command (column 11)"},
    };
    for (const Case& c : cases) {
        err.clear();
        EXPECT_EQ(failure(c.script), c.error) << c.script;
        EXPECT_EQ(err, std::vector<std::string>{c.error});
    }
}

TEST_F(ConsoleFixture, QuitEndsTheRunWithSuccess) {
    EXPECT_EQ(run("frames 1\nquit\njump\nframes 5"), 0);
    EXPECT_EQ(gauge->frames, 1);
    EXPECT_EQ(run("\xEF\xBB\xBF" "frames 1\n\n   \n# only comments\n"), 0);  // a byte order mark is skipped
    EXPECT_EQ(console.lastError(), "");
}

TEST_F(ConsoleFixture, RunFileNamesTheFile) {
    const auto path = std::filesystem::temp_directory_path() / ("console-" + std::to_string(::getpid()) + ".script");
    std::ofstream(path) << "frames 2\nexpect Gauge.main.frames == 3\n";
    EXPECT_EQ(console.runFile(path.string()), 1);
    EXPECT_EQ(console.lastError(), path.string() + ":2: expected Gauge.main.frames == 3; found 2");
    std::filesystem::remove(path);
    EXPECT_EQ(console.runFile(path.string()), 1);
    EXPECT_EQ(console.lastError(), path.string() + ": cannot read the script");
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(console.runFile(folder.string()), 1);
    EXPECT_EQ(console.lastError(), folder.string() + ": is a folder, not a script");
}

TEST_F(ConsoleFixture, CommandsAndBuiltinsAddedFromOutside) {
    std::vector<std::string> seen;
    console.addCommand("drag", [&](Console& c, CommandArgs& args) {
        const Value target = args.value("a path");
        const double dx = args.number("DX"), dy = args.number("DY");
        const std::int64_t n = args.atEnd() ? 10 : args.integer("a number of frames");
        seen.push_back(c.describe(target) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(n));
        c.runFrames(n);
    });
    console.addCommand("shot", [&](Console&, CommandArgs& args) {
        seen.push_back(args.word("a file"));
        seen.push_back(args.rest());
    });
    // `caption` reads and writes the label of objects that carry a Gauge, and nothing else.
    console.addBuiltin(
        "caption",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (auto* g = t.object->getComponent<Gauge>()) return Value(g->label);
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            auto* g = t.object->getComponent<Gauge>();
            if (!g) return false;
            if (v.type() != Value::Type::String) throw ScriptError(".caption takes a string");
            g->label = v.asString();
            return true;
        });
    // A later registration of a name is asked first and may leave other targets to the earlier one.
    console.addBuiltin("name", [](const BuiltinTarget& t) -> std::optional<Value> {
        if (t.object->name() == "Hud") return Value("heads-up");
        return std::nullopt;
    });
    ok("drag /Rig 0 -80 3\n"
       "drag /Rig/Arm 2-1 (1 + 1) * 2\n"
       "shot shots/a-1.png  then the rest  # not this\n"
       "set /Rig.caption \"hello\"\n"
       "expect Gauge.main.caption == \"hello\"\n"
       "expect /Hud.name == \"heads-up\"\n"
       "expect /Rig.name == \"Rig\"\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"/Rig 0.000000 -80.000000 3", "/Rig/Arm 1.000000 4.000000 10",
                                              "shots/a-1.png", "then the rest"}));
    EXPECT_EQ(gauge->frames, 13);
    EXPECT_EQ(gauge->label, "hello");
    EXPECT_EQ(failure("expect /Hud.caption == \"\""), "t.script:1: object /Hud has no member \"caption\"");
    EXPECT_EQ(failure("set /Hud.name \"x\""), "t.script:1: cannot set /Hud.name: .name is read-only");
    EXPECT_EQ(failure("set /Rig.caption 3"), "t.script:1: .caption takes a string");
    EXPECT_EQ(failure("drag /Rig 1"), "t.script:1: drag needs DY; found the end of the line");
}

}  // namespace
