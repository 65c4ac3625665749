// Paths: static members, fields, records and lists in place, object paths, @Kind, :Kind, [i],
// object built-ins, calls, and writing through all of them with `set`.
#include "ConsoleFixture.h"

using namespace eng;
using consoletest::ConsoleFixture;
using consoletest::Gauge;
using consoletest::GaugeMode;

namespace {

TEST_F(ConsoleFixture, StaticInstanceAndStaticFieldReadAndWrite) {
    // Set from C++ first, so the opening expect proves that the script reads the live object.
    gauge->coins = 3;
    // Two layers of escaping are at work: C++ turns the label into "a \"b\"" and the script's own
    // string rules then reduce it to a "b". The target field holds a reference, so a path can go
    // on through it to the name of the arm.
    ok("expect Gauge.main.coins == 3\n"
       "expect Gauge.heading ~= (0, 0, 1)\n"
       "set Gauge.main.coins 5\n"
       "set Gauge.heading (1, 0, 0)\n"
       "set Gauge.main.mode GaugeMode.Fast\n"
       "set Gauge.main.label \"a \\\"b\\\"\"\n"
       "set Gauge.main.target /Rig/Arm\n"
       "expect Gauge.main.target == /Rig/Arm\n"
       "expect Gauge.main.target.name == \"Arm\"\n");
    EXPECT_EQ(gauge->coins, 5);
    EXPECT_EQ(Gauge::heading, Vec3(1, 0, 0));
    EXPECT_EQ(gauge->mode, GaugeMode::Fast);
    EXPECT_EQ(gauge->label, "a \"b\"");
    EXPECT_EQ(gauge->target.get(), arm);
}

TEST_F(ConsoleFixture, RecordsAndListsAreWrittenInPlace) {
    // Indexes start at 0. Reading past either end of a list gives none instead of an error, so
    // with three scores both [3] and [-1] compare equal to none. Writing to such an index is an
    // error, as a later test shows.
    ok("set Gauge.main.lap.seconds 4.5\n"
       "expect Gauge.main.lap.seconds == 4.5\n"
       "set Gauge.main.scores[1] 7\n"
       "set Gauge.main.laps[1].best true\n"
       "expect Gauge.main.scores.count == 3\n"
       "expect Gauge.main.scores[1] == 7\n"
       "expect Gauge.main.scores[3] == none\n"
       "expect Gauge.main.scores[-1] == none\n"
       "expect Gauge.main.laps[1].best == true\n"
       "expect Gauge.main.laps[2] == none\n");
    EXPECT_FLOAT_EQ(gauge->lap.seconds, 4.5f);
    EXPECT_EQ(gauge->scores, (std::vector<int>{1, 7, 3}));
    // The neighbouring item is unchanged, so the write went to the one item the index named.
    EXPECT_FALSE(gauge->laps[0].best);
    EXPECT_TRUE(gauge->laps[1].best);
}

TEST_F(ConsoleFixture, CallsPickTheOverloadAndYieldTheResult) {
    // The type of the argument picks the overload: 2 goes to the int one and adds to coins, 0.5 to
    // the float one and changes speed. A call inside expect really runs, so Add(3) raises coins
    // from 2 to 5 and yields 5, and the next line doubles that to 10. The order of these lines
    // matters.
    ok("call Gauge.main.Add(2)\n"
       "call Gauge.main.Add(0.5)\n"
       "expect Gauge.main.Add(3) == 5\n"
       "expect Gauge.Twice(Gauge.main.coins) == 10\n"
       "call Gauge.main.laps[1].Stamp(2.5)\n");  // a record's method, on the record in place
    EXPECT_EQ(gauge->coins, 5);
    EXPECT_FLOAT_EQ(gauge->speed, 0.5f);
    EXPECT_FLOAT_EQ(gauge->laps[1].seconds, 2.5f);
    EXPECT_TRUE(gauge->laps[1].best);
}

TEST_F(ConsoleFixture, ObjectPathsKindsAndBuiltins) {
    // @Marker gives the object that carries the component, and :Gauge after a path gives the
    // component itself, so @Gauge:Gauge is the same as Gauge.main. A child name with a space has
    // to be quoted within the path.
    ok("expect /Rig.tag == \"Player\"\n"
       "expect /Rig.position ~= (1, 2, 3)\n"
       "expect /Rig/Arm.active == false\n"
       "expect /Rig/Arm.parent == /Rig\n"
       "expect /Rig.childCount == 1\n"
       "expect /Hud/\"Main Label\".name == \"Main Label\"\n"
       "expect @Marker == /Rig/Arm\n"  // inactive objects count
       "expect @Gauge:Gauge == Gauge.main\n"
       "expect /Rig/Arm:Marker.name == \"Arm\"\n"  // a component's object built-ins are its object's
       "expect Gauge.main.tag == \"Player\"\n"
       "expect Gauge.main.enabled == true\n");
}

TEST_F(ConsoleFixture, SetWritesBuiltins) {
    // The layer must have its name before the script runs, because the script refers to it as
    // "widgets".
    world.layers().setName(5, "widgets");
    // Lines depend on earlier ones: once /Hud is renamed, it is reached as /Overlay. Setting
    // position.y changes one part of a vector and has to keep the other two.
    ok("set /Rig/Arm.active true\n"
       "expect /Rig/Arm.activeInHierarchy == true\n"
       "set /Rig.rotation (0, 90, 0)\n"
       "expect /Rig.forward ~= (1, 0, 0)\n"
       "set /Rig.position.y 5\n"
       "set /Rig/Arm.localPosition (0, 0, 2)\n"
       "set /Hud.name \"Overlay\"\n"
       "set /Overlay.tag \"UI\"\n"
       "set /Overlay.layer \"widgets\"\n"
       "set /Rig.layer 8\n"
       "set Gauge.main.enabled false\n");
    EXPECT_TRUE(arm->activeSelf());
    EXPECT_NEAR(rig->position().y, 5.0f, 1e-5f);
    EXPECT_NEAR(rig->position().x, 1.0f, 1e-5f);
    // The rig stands at x = 1 and the arm is 2 along its local Z, which the 90 degree turn points
    // at world X: 1 + 2 = 3.
    EXPECT_NEAR(arm->position().x, 3.0f, 1e-4f);  // turned with its parent: local +Z is world +X
    EXPECT_EQ(hud->name(), "Overlay");
    EXPECT_EQ(hud->tag(), "UI");
    // A layer can be given by name or by number; here the name was resolved to 5, and the rig
    // below was given 8 directly.
    EXPECT_EQ(hud->layer(), 5);
    EXPECT_EQ(rig->layer(), 8);
    EXPECT_FALSE(gauge->enabled());
}

TEST_F(ConsoleFixture, VariablesKeepValuesAndReferences) {
    // $g refers to the component itself, so writing through it changes the real gauge. $n holds
    // the result 5, not the expression, and 5 * 2 gives the 10 checked below.
    ok("let g Gauge.main\n"
       "let n 2 + 3\n"
       "set $g.coins $n * 2\n"
       "let arm /Rig/Arm\n"
       "expect $arm.name == \"Arm\"\n");
    EXPECT_EQ(gauge->coins, 10);
    // A variable can hold a reference to an object or component, but a record has no identity of
    // its own apart from its owner, so let refuses it.
    EXPECT_EQ(failure("let lap Gauge.main.lap"),
              "t.script:1: let lap: Gauge.main.lap holds a record, which lives inside its owner; keep the owner instead");
    EXPECT_EQ(failure("let a.b 1"), "t.script:1: let needs a name of letters, digits and _; found \"a.b\"");
}

TEST_F(ConsoleFixture, PathsThatLeadNowhereAndOtherFaults) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Path errors quote the path up to the step that failed and say what was missing there. A
    // member asked of an object but found on one of its components earns a hint with the path that
    // would work. Comparing with none excuses a missing object, but not an unknown kind such as
    // Bogus or a type that is no component, such as Lap. The prefix with script name and line is
    // added in the loop.
    const Case cases[] = {
        {"expect /Canvasz/Nope.active == true", "path \"/Canvasz/Nope\" leads nowhere: no root object \"Canvasz\""},
        {"expect /Rig/Leg.active == true", "path \"/Rig/Leg\" leads nowhere: /Rig has no child \"Leg\""},
        {"expect /Rig:Marker.name == \"x\"", "path \"/Rig:Marker\" leads nowhere: /Rig has no Marker"},
        {"expect Gauge.main.target.name == \"x\"",
         "path \"Gauge.main.target.name\" leads nowhere: Gauge.main.target is none"},
        {"expect /Rig:Bogus == none", "unknown component kind \"Bogus\""},
        {"expect @Lap == none", "Lap is not a component kind"},
        {"expect /Rig.coins == 1", "object /Rig has no member \"coins\" (its Gauge has one: /Rig:Gauge.coins)"},
        {"expect /Rig.enabled == true", "object /Rig has no member \"enabled\""},
        {"expect Gauge.main.lap.minutes == 1", "Gauge.main.lap (a Lap) has no member \"minutes\""},
        {"expect Gauge.main.coins[0] == 1", "Gauge.main.coins is an int, not a list"},
        {"expect Gauge.main.scores[\"a\"] == 1", "an index is an integer; found a string in Gauge.main.scores[\"a\"]"},
        {"call Gauge.main.Break()", "Gauge.main.Break() threw: gear slipped"},
        {"call Gauge.main.Add(\"x\")", "no overload of Gauge.Add takes (string); there are: Add(int) Add(float)"},
        {"call Gauge.main.Spin()", "Gauge has no method \"Spin\""},
        {"call Gauge.Add(1)", "Gauge.Add is not static: call it on one Gauge"},
        {"call /Rig.Add(1)",
         "object /Rig has no method \"Add\"; call it on a component (its Gauge has one: /Rig:Gauge.Add(...))"},
        {"call Gauge.main.coins", "call needs a method call (TARGET.METHOD(ARGS)); found Gauge.main.coins"},
        {"set /Rig.activeInHierarchy false", "cannot set /Rig.activeInHierarchy: .activeInHierarchy is read-only"},
        {"set /Rig.active 1", ".active takes true or false; found an int 1"},
        {"set /Rig.position (1, 2)", ".position takes a vector (x, y, z); found a vector2 (1, 2)"},
        {"set /Rig.layer 40", ".layer takes 0 to 31; found 40"},
        {"set Gauge.main.coins \"many\"", "cannot set Gauge.main.coins to \"many\": expected int, got string \"many\""},
        {"set Gauge.main.scores[9] 1", "cannot set Gauge.main.scores[9]: Gauge.main.scores has 3 items"},
        {"set Gauge.main.lap.seconds", "set needs a value to set; found the end of the line"},
        {"set GaugeMode.Fast 1", "cannot set GaugeMode.Fast: it is an enumeration value"},
        {"set 3 4", "set needs a field or built-in (TARGET.FIELD) or a list item; found 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.line), std::string("t.script:1: ") + c.error) << c.line;
    // One gauge serves all the cases, so these two checks cover every refused call and write
    // above: Add("x") added nothing, and setting scores[9] did not lengthen the list.
    EXPECT_EQ(gauge->coins, 0);  // nothing half-written
    EXPECT_EQ(gauge->scores, (std::vector<int>{1, 2, 3}));
}

TEST_F(ConsoleFixture, AMissingPathComparedWithNoneReadsAsNone) {
    // A missing object, component or child turns into none when the other side is the literal
    // none, whichever side that is. Compared with anything else, a missing path is an error.
    ok("expect /Nope == none\n"
       "expect /Rig:Marker == none\n"
       "expect none == /Rig/Leg\n"
       "expect /Rig != none\n");
    // This fails as an ordinary expectation that found none, not as a path that leads nowhere.
    EXPECT_EQ(failure("expect /Nope != none"), "t.script:1: expected /Nope != none; found none");
}

TEST_F(ConsoleFixture, ReferencesToDestroyedObjectsReadAsNone) {
    world.destroy(rig);
    world.frame(0.02f);
    // Gauge.main still refers to the destroyed component, and the console has to read such a
    // reference as none. The checks from here on go through scripts, since the fixture's own
    // pointers to the rig and its gauge may no longer be used.
    ok("expect Gauge.main == none\n"
       "expect /Rig == none\n");
    // Going on through the dead reference to a member is a path error that names the step that was
    // none.
    EXPECT_EQ(failure("expect Gauge.main.coins == 0"),
              "t.script:1: path \"Gauge.main.coins\" leads nowhere: Gauge.main is none");
}

TEST_F(ConsoleFixture, PrintShowsValues) {
    ok("print 1 + 2\n"
       "print \"plain text\"\n"
       "print /Rig/Arm\n"
       "print Gauge.main\n"
       "print Gauge.main.lap\n"
       "print Gauge.main.laps\n"
       "print Gauge.main.mode\n"
       "print /Rig.position\n");
    // Strings print without quotes. Objects and components print as a path that could be typed
    // back, records as their type with the fields in braces, and lists in square brackets.
    EXPECT_EQ(out, (std::vector<std::string>{"3", "plain text", "/Rig/Arm", "/Rig:Gauge", "Lap{seconds: 0, best: false}",
                                             "[Lap{seconds: 0, best: false}, Lap{seconds: 0, best: false}]",
                                             "GaugeMode.Slow", "(1, 2, 3)"}));
}

TEST_F(ConsoleFixture, SayRoundsNumbersAsAPersonReadsThem) {
    struct Case {
        const char* script;
        const char* said;
    };
    // Numbers are rounded to two decimals and trailing zeros dropped, so 12.3456 reads 12.35 and
    // -2.499 reads -2.5. A value that rounds to zero loses its sign: -0.001 is said as 0, not -0.
    // The same rounding reaches inside vectors. An empty string adds nothing, and doubled braces
    // stand for single ones.
    const std::vector<Case> cases = {
        {"say \"a third: {1.0 / 3}\"", "a third: 0.33"},
        {"say \"{0.00000001833} and {-0.001} and {2.5} and {-2.499}\"", "0 and 0 and 2.5 and -2.5"},
        {"say \"coins {Gauge.main.coins}, {Gauge.main.label}!\"", "coins 0, !"},
        {"say \"at {(0.0000000183, 0.9, 12.3456)}\"", "at (0, 0.9, 12.35)"},
        {"say \"{Gauge.main.scores} {{braces}} {Gauge.main.mode}\"", "[1, 2, 3] {braces} GaugeMode.Slow"},
        {"say \"no values\"", "no values"},
    };
    for (const Case& c : cases) {
        // Lines pile up in out from run to run, so it is emptied to compare this case's output
        // alone.
        out.clear();
        ok(c.script);
        EXPECT_EQ(out, std::vector<std::string>{c.said}) << c.script;
    }
    // Positions count from 1 within the string, not within the line: in "open {1 + 2" the brace is
    // character 6.
    EXPECT_EQ(failure("say \"open {1 + 2\""), "t.script:1: say: the { at character 6 is not closed by a }");
    EXPECT_EQ(failure("say \"stray } here\""), "t.script:1: say: a } at character 7 closes no {");
    // Just the script and line prefix is compared, so the test holds the place of a fault inside
    // the braces but leaves its wording open.
    EXPECT_EQ(failure("say \"{Gauge.nothing}\"").substr(0, 12), "t.script:1: ");
}

}  // namespace
