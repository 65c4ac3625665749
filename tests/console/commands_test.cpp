// Frames and time, waiting, the log, script errors, and extending the language.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ConsoleFixture.h"

using namespace eng;
using consoletest::ConsoleFixture;
using consoletest::Gauge;

namespace {

// Each line builds on the one before: three frames at the default length, then ten of 0.1 s to
// cover one second, so the gauge ends at 13. A wait in seconds is served in whole frames, not as
// one long step.
TEST_F(ConsoleFixture, FramesAndSecondsRunWholeFrames) {
    ok("frames 3\n"
       "expect Gauge.main.frames == 3\n"
       "dt 0.1\n"
       "seconds 1\n"
       "expect Gauge.main.frames == 13\n");
    // Three frames of 1/60 s plus ten of 0.1 s. The tolerance absorbs the rounding that builds up
    // as frame lengths are added.
    EXPECT_NEAR(timeState().time, 3.0 / 60 + 1.0, 1e-5);
    // The 0.1 s frame length set by the previous script still holds here. At half scale each frame
    // passes 0.05 s, so one second takes 20 frames and 13 becomes 33.
    timeState().scale = 0.5f;
    ok("seconds 1");
    EXPECT_EQ(gauge->frames, 33);  // half-speed time: twice the frames
    // Zero is a valid amount for both commands and runs no frame at all.
    ok("frames 0\nseconds 0");
    EXPECT_EQ(gauge->frames, 33);
}

TEST_F(ConsoleFixture, SecondsGiveUpWhenTimeStandsStill) {
    // At scale 0 no number of frames makes scaled time advance, so a plain loop on elapsed time
    // would hang. The command gives up after 600 frames without progress and reports the scale as
    // the cause.
    timeState().scale = 0.0f;
    EXPECT_EQ(failure("seconds 1"),
              "t.script:1: expected 1 seconds of scaled time to pass; found 0 after 600 frames without any (time scale 0)");
}

TEST_F(ConsoleFixture, DtSetsTheFrameLength) {
    ok("dt 0.25\nframes 2");
    // 0.25 and 0.5 are exact in binary, so the sum can be compared without a tolerance.
    EXPECT_DOUBLE_EQ(timeState().time, 0.5);
    EXPECT_FLOAT_EQ(console.frameTime(), 0.25f);
    // The accepted range leaves out 0 and includes 1. The second item is the number as the console
    // prints it back, which is why 1e300 is expected as 1e+300.
    const std::pair<const char*, const char*> refused[] = {
        {"dt 0", "0"}, {"dt -1", "-1"}, {"dt 1e300", "1e+300"} /* was infinity as a float */, {"dt 1.5", "1.5"}};
    for (const auto& [script, found] : refused)
        EXPECT_EQ(failure(script), "t.script:1: dt needs a frame length above 0 and at most 1 second; found " +
                                       std::string(found))
            << script;
    // A refused dt leaves the earlier frame length in force.
    EXPECT_FLOAT_EQ(console.frameTime(), 0.25f);
    // A wrong range and a wrong type get different messages: -1 is an integer but too small, while
    // 1.5 is refused as a float instead of being cut down to 1.
    EXPECT_EQ(failure("frames -1"), "t.script:1: frames needs a number of at least 0; found -1");
    EXPECT_EQ(failure("frames 1.5"), "t.script:1: frames needs a number of frames (an integer); found 1.5, a float 1.5");
}

TEST_F(ConsoleFixture, UntilRunsFramesUntilTheExpectationHolds) {
    // The expectation is tested before a frame is run. The first line goes from 0 to 5 frames, and
    // the second finds 5 already there and returns.
    ok("until Gauge.main.frames >= 5\n"
       "until Gauge.main.frames >= 5\n");  // holds already: no frame
    EXPECT_EQ(gauge->frames, 5);
    // Four more frames take the count from 5 to 9. The message shows the value read last and turns
    // the max clause into the frame limit.
    EXPECT_EQ(failure("until Gauge.main.frames == -1 max 4"),
              "t.script:1: expected Gauge.main.frames == -1 in at most 4 frames; found 9");
    EXPECT_EQ(gauge->frames, 9);
    // With max 0 the expectation is still tested once, but no frame follows. 9 is further than 0.5
    // from 0, so it fails and the count stays at 9.
    EXPECT_EQ(failure("until Gauge.main.frames ~= 0 within 0.5 max 0"),
              "t.script:1: expected Gauge.main.frames ~= 0 within 0.5 in at most 0 frames; found 9");
    EXPECT_EQ(gauge->frames, 9);
}

TEST_F(ConsoleFixture, UntilWaitsForAnObjectThatIsNotThereYet) {
    // A path that leads nowhere counts as "not yet" inside until, where a plain expect would fail
    // on it.
    ok("until /Late.active == true max 10");
    EXPECT_EQ(gauge->frames, 3);  // made on the third frame
    // When the wait runs out with the path still missing, the path error takes the place of the
    // found value. The two frames spent here bring the count from 3 to 5.
    EXPECT_EQ(failure("until /Never.active == true max 2"),
              "t.script:1: expected /Never.active == true in at most 2 frames; found path \"/Never\" leads nowhere: "
              "no root object \"Never\"");
    // Faults other than a missing path end the wait at once.
    EXPECT_EQ(failure("until Gauge.main.nothing == 1"), "t.script:1: Gauge.main (a Gauge) has no member \"nothing\"");
    // Still 3 + 2: the unknown member stopped the script before any frame was run.
    EXPECT_EQ(gauge->frames, 5);
}

TEST_F(ConsoleFixture, ExpectLogLooksSinceThePreviousExpectLog) {
    // Matching is by substring, so "alph" finds "alpha". A passing expect log moves the mark past
    // what it has seen; expect nolog leaves the mark alone, which is why "alph" is still found
    // after the first nolog line.
    ok("call Gauge.main.Say(\"alpha\")\n"
       "expect nolog \"beta\"\n"
       "expect log \"alph\"\n"
       "expect nolog \"alpha\"\n"  // seen by the previous expect log
       "call Gauge.main.Say(\"beta\")\n"
       "expect nolog \"alpha\"\n"
       "frames 3\n"
       "expect log \"third frame\"\n");
    // The mark carries over from one script to the next. The last expect log above moved it past
    // every line so far, so this one has 0 new lines to search.
    EXPECT_EQ(failure("expect log \"alpha\""),
              "t.script:1: expected a log line containing \"alpha\" since the previous expect log; found none among 0 "
              "new lines");
    // A failing nolog quotes the whole offending line, "gamma", not just the part that matched.
    // The log line it found stays ahead of the mark for the checks below.
    EXPECT_EQ(failure("call Gauge.main.Say(\"gamma\")\nexpect nolog \"amm\""),
              "t.script:2: expected no log line containing \"amm\" since the previous expect log; found \"gamma\"");
    // A failed expect log leaves the mark where it was.
    EXPECT_EQ(failure("expect log \"delta\""),
              "t.script:1: expected a log line containing \"delta\" since the previous expect log; found none among 1 "
              "new lines (the last: \"gamma\")");
    // Neither the failed nolog nor the failed expect log used up the line, so it can still be
    // matched.
    ok("expect log \"gamma\"");
    // The text to look for is an expression, so a bare word is looked up as a name and not taken
    // as literal text.
    EXPECT_EQ(failure("expect log alpha"),
              "t.script:1: unknown name \"alpha\"");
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
        // Emptied for each case so that the comparison below shows the error was reported exactly
        // once, with the same text that failure() returns.
        err.clear();
        EXPECT_EQ(failure(c.script), c.error) << c.script;
        EXPECT_EQ(err, std::vector<std::string>{c.error});
    }
}

TEST_F(ConsoleFixture, QuitEndsTheRunWithSuccess) {
    // The unknown command after quit does no harm, since a line is judged when the run reaches it.
    // Only the first frame is run.
    EXPECT_EQ(run("frames 1\nquit\njump\nframes 5"), 0);
    EXPECT_EQ(gauge->frames, 1);
    // The literal is split because a hex escape takes in every hex digit that follows, and the f
    // of frames is one.
    EXPECT_EQ(run("\xEF\xBB\xBF" "frames 1\n\n   \n# only comments\n"), 0);  // a byte order mark is skipped
    EXPECT_EQ(console.lastError(), "");
}

TEST_F(ConsoleFixture, RunFileNamesTheFile) {
    // The process id keeps test processes that run at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("console-" + std::to_string(::getpid()) + ".script");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the console reads it.
    std::ofstream(path) << "frames 2\nexpect Gauge.main.frames == 3\n";
    EXPECT_EQ(console.runFile(path.string()), 1);
    EXPECT_EQ(console.lastError(), path.string() + ":2: expected Gauge.main.frames == 3; found 2");
    // With the file gone the same path gives an error without a line number, because no line was
    // read.
    std::filesystem::remove(path);
    EXPECT_EQ(console.runFile(path.string()), 1);
    EXPECT_EQ(console.lastError(), path.string() + ": cannot read the script");
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(console.runFile(folder.string()), 1);
    EXPECT_EQ(console.lastError(), folder.string() + ": is a folder, not a script");
}

TEST_F(ConsoleFixture, CommandsAndBuiltinsAddedFromOutside) {
    std::vector<std::string> seen;
    // Arguments are taken from the line from left to right, each call reading the next one. The
    // text passed to each names that argument in the error when it is missing, as "drag needs DY"
    // shows below.
    console.addCommand("drag", [&](Console& c, CommandArgs& args) {
        const Value target = args.value("a path");
        // Initializers in one declaration run in order, so DX is read before DY. As arguments of a
        // single function call their order would not be fixed.
        const double dx = args.number("DX"), dy = args.number("DY");
        // The optional count must be guarded by atEnd(), since asking for a value at the end of
        // the line is an error.
        const std::int64_t n = args.atEnd() ? 10 : args.integer("a number of frames");
        seen.push_back(c.describe(target) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(n));
        c.runFrames(n);
    });
    console.addCommand("shot", [&](Console&, CommandArgs& args) {
        // word() takes the text as it stands, so the slash and the minus in shots/a-1.png are not
        // read as an expression. rest() then gives what is left without the surrounding spaces and
        // the trailing comment.
        seen.push_back(args.word("a file"));
        seen.push_back(args.rest());
    });
    // `caption` reads and writes the label of objects that carry a Gauge, and nothing else.
    console.addBuiltin(
        "caption",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (auto* g = t.object->getComponent<Gauge>()) return Value(g->label);
            // An empty result means that this built-in does not apply to the target, and the
            // lookup goes on. If nobody answers, the script gets the usual "has no member" error.
            return std::nullopt;
        },
        [](const BuiltinTarget& t, const Value& v) {
            auto* g = t.object->getComponent<Gauge>();
            // Returning false declines the target, while throwing ScriptError refuses the value;
            // the console puts the script name and line in front of the thrown text.
            if (!g) return false;
            if (v.type() != Value::Type::String) throw ScriptError(".caption takes a string");
            g->label = v.asString();
            return true;
        });
    // A later registration of a name is asked first and may leave other targets to the earlier one.
    console.addBuiltin("name", [](const BuiltinTarget& t) -> std::optional<Value> {
        // Registered without a writer, so setting the name of /Hud is refused as read-only.
        if (t.object->name() == "Hud") return Value("heads-up");
        return std::nullopt;
    });
    // Spacing decides how a minus is read: "0 -80" is two arguments, while "2-1" is one
    // subtraction. In the second line DX is 1, DY is (1 + 1) * 2 = 4, and the missing count
    // becomes 10, so the two drags run 3 + 10 = 13 frames.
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

TEST_F(ConsoleFixture, ExpectSubjectsAddedFromOutside) {
    // `expect tally KEY ...` compares what the subject reads for KEY, as the store's subject does.
    const std::map<std::string, Value> tally{{"coins", Value(std::int64_t(4))}};
    // The second argument is the wording used when the key is missing, as in "expect needs a tally
    // key".
    console.addExpectSubject("tally", "a tally key", [&](Console&, const std::string& key) {
        const auto it = tally.find(key);
        // An empty Value compares equal to none, so an unknown key can be tested for absence.
        return it == tally.end() ? Value() : it->second;
    });
    ok("expect tally coins == 4\nexpect tally coins ~= 4.01 within 0.1\nexpect tally gone == none");
    EXPECT_EQ(failure("expect tally coins > 4"), "t.script:1: expected tally coins > 4; found 4");
    // When the right side has to be worked out, the message shows both values, 4 == 3. With a
    // plain literal, as in the line before, the left value is enough.
    EXPECT_EQ(failure("expect tally coins == 2 + 1"), "t.script:1: expected tally coins == 2 + 1; found 4 == 3");
    EXPECT_EQ(failure("expect tally"), "t.script:1: expect needs a tally key; found the end of the line");
    // Without a subject of that name the word is the start of an expression: the core alone
    // knows no store.
    EXPECT_EQ(failure("expect store coins == 4"),
              "t.script:1: expect needs a comparison (==, !=, <, <=, >, >=, ~=); found \"coins\" (column 14)");
}

}  // namespace
