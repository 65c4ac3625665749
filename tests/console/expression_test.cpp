// Values, arithmetic and comparisons of the console's language.
#include "ConsoleFixture.h"

using namespace eng;
using consoletest::ConsoleFixture;

namespace {

// Feeds tables of expressions and expect lines to the console and compares the text that comes
// back. Shown serves two tables: its second member is the described value in one and a piece of
// the error message in the other. Those expressions go straight to evaluate, which throws
// ScriptError, while Check lines run as one-line scripts that report through a return code,
// lastError and err.
struct Shown {
    const char* expression;
    const char* shows;  // as messages show the value
};

TEST_F(ConsoleFixture, ExpressionsEvaluate) {
    // Division does not truncate, so 7 / 2 is 3.5, yet a whole result shows no decimal point.
    // Operators of one rank group from the left: 10 - 4 - 3 is 3, where grouping from the right
    // would give 9. Round brackets make a vector when they hold a comma and merely group
    // otherwise.
    const Shown cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 - 4 - 3", "3"},
        {"2 * 3 - 4 / 2", "4"},
        {"7 / 2", "3.5"},
        {"2 * -3", "-6"},
        {"-(2 + 3)", "-5"},
        {"1.5e2 + 0.25", "150.25"},
        {"(1, 2) * 2", "(2, 4)"},
        {"2 * (1, 2, 3)", "(2, 4, 6)"},
        {"(1, 2, 3) + (1, 1, 1) - (0, 0, 4)", "(2, 3, 0)"},
        {"-(1, 0, -2)", "(-1, 0, 2)"},
        {"(1, 2, 3, 4) / 2", "(0.5, 1, 1.5, 2)"},
        {"(1 + 1, 2 * 2)", "(2, 4)"},
        {"\"coins: \" + 3", "\"coins: 3\""},
        {"GaugeMode.Fast", "GaugeMode.Fast"},
        {"true", "true"},
        {"none", "none"},
        {"Gauge.Twice(4) + 1", "9"},
    };
    for (const Shown& c : cases) {
        // Catching inside the loop reports a faulty expression with its text and lets the rest of
        // the table run.
        try {
            EXPECT_EQ(console.describe(console.evaluate(c.expression)), c.shows) << c.expression;
        } catch (const ScriptError& e) {
            ADD_FAILURE() << c.expression << ": " << e.what();
        }
    }
}

TEST_F(ConsoleFixture, StringsDecodeTheirEscapes) {
    // The raw literal hands the backslashes to the console's own decoder; the expected text below
    // spells the same characters with C++ escapes.
    const Value v = console.evaluate(R"("say \"hi\"\\n\n\r\t")");
    EXPECT_EQ(v.asString(), "say \"hi\"\\n\n\r\t");
    EXPECT_EQ(console.evaluate("\"荷花 花\"").asString(), "荷花 花");
}

TEST_F(ConsoleFixture, BadExpressionsSayWhatIsWrong) {
    // 300 open brackets exceed the allowed nesting, so deep input has to end in an error and not
    // in an exhausted stack. The table keeps just the pointer from c_str, so the string must
    // outlive it.
    static const std::string deep(300, '(');
    // 9223372036854775807 is the largest signed 64-bit integer, so adding 1 overflows during
    // evaluation, while the 20-digit literal is already refused by the parser. An error at the end
    // of the text points one past it: column 4 for "1 +".
    const Shown cases[] = {
        {"1 / 0", "division by zero in 1 / 0"},
        {"(1, 2) + (1, 2, 3)", "cannot apply \"+\" to a vector2 and a vector3 in (1, 2) + (1, 2, 3)"},
        {"\"a\" * 2", "cannot apply \"*\" to a string and an int"},
        {"(1, \"x\")", "a vector holds numbers; found a string \"x\""},
        {"9223372036854775807 + 1", "integer overflow"},
        {"99999999999999999999", "syntax error: expected an integer in range"},
        {"$nope", "$nope is not set"},
        {"Bogus.x", "unknown name \"Bogus\""},
        {"Gauge", "Gauge is a class"},
        {"GaugeMode.Medium", "GaugeMode has no value \"Medium\"; it has Slow, Fast"},
        {"Gauge.coins", "Gauge has no static member \"coins\" (coins is a field of each Gauge)"},
        {"Gauge.foo", "Gauge has no static member \"foo\""},
        {"(1, 2", "syntax error: expected \")\" to close the vector; found the end of the line"},
        {"1 +", "syntax error: expected a value; found the end of the line (column 4)"},
        {"(1, 2, 3, 4, 5)", "a vector has two to four numbers; found 5"},
        {"\"abc", "syntax error: the string is not closed (column 1)"},
        {"\"a\\qb\"", "unknown escape \"\\q\""},
        {"1 2", "syntax error: unexpected \"2\" after 1"},
        {"12ab", "\"12ab\" is not a number"},
        {"/Rig/", "an object path needs a name after each \"/\""},
        {"Gauge.main.coins(", "expected a value; found the end of the line"},
        {deep.c_str(), "nested less deeply"},
    };
    for (const Shown& c : cases) {
        try {
            const Value v = console.evaluate(c.expression);
            // Reached when evaluate returned a value, which is the failure here.
            ADD_FAILURE() << c.expression << " gave " << console.describe(v);
        } catch (const ScriptError& e) {
            // The text may stand anywhere in the message, so a case can give just the telling
            // part.
            EXPECT_NE(std::string(e.what()).find(c.shows), std::string::npos) << c.expression << ": " << e.what();
        }
    }
}

struct Check {
    const char* line;
    const char* error;  // nullptr: it holds
};

TEST_F(ConsoleFixture, ExpectComparesAndReportsBothSides) {
    // Without within, ~= uses a small tolerance: a difference of 0.00005 passes and 0.001 does
    // not. within sets another: 5 and 5.3 are 0.3 apart, inside 0.5 but outside 0.1. A failure
    // shows the left value alone unless the right side was computed, as in "2 == 3" for 2 == 1 +
    // 2.
    const Check cases[] = {
        {"expect 1 + 1 == 2", nullptr},
        {"expect 2 == 2.0", nullptr},
        {"expect 1 != 2", nullptr},
        {"expect 3 >= 3", nullptr},
        {"expect 2 < 2.5", nullptr},
        {"expect \"abc\" < \"abd\"", nullptr},
        {"expect GaugeMode.Fast != GaugeMode.Slow", nullptr},
        {"expect GaugeMode.Slow < GaugeMode.Fast", nullptr},
        {"expect 0.1 + 0.2 ~= 0.3", nullptr},
        {"expect (1, 2, 3) ~= (1, 2, 3.00005)", nullptr},
        {"expect 5 ~= 5.3 within 0.5", nullptr},
        {"expect -(0, 1) * 2 ~= (0, -2)", nullptr},
        {"expect 1 + 1 == 3", "t.script:1: expected 1 + 1 == 3; found 2"},
        {"expect 2 == 1 + 2", "t.script:1: expected 2 == 1 + 2; found 2 == 3"},
        {"expect \"a\" == \"b\"", "t.script:1: expected \"a\" == \"b\"; found \"a\""},
        {"expect GaugeMode.Slow == GaugeMode.Fast", "t.script:1: expected GaugeMode.Slow == GaugeMode.Fast; found GaugeMode.Slow"},
        {"expect 3 < 3", "t.script:1: expected 3 < 3; found 3"},
        {"expect (1, 2, 3) ~= (1, 2, 3.001)", "t.script:1: expected (1, 2, 3) ~= (1, 2, 3.001); found (1, 2, 3)"},
        {"expect 5 ~= 5.3 within 0.1", "t.script:1: expected 5 ~= 5.3 within 0.1; found 5"},
        {"expect (1, 2) ~= (1, 2, 0)",
         "t.script:1: \"~=\" compares numbers, or vectors of one size; found a vector2 and a vector3"},
        {"expect (1, 2) < (3, 4)", "t.script:1: \"<\" compares two numbers"},
        {"expect 1 == 1 within 0.1", "t.script:1: \"within\" goes with \"~=\"; found it after \"==\""},
        {"expect 1 ~= 1 within -1", "t.script:1: a tolerance is a number of at least 0; found -1"},
        {"expect 1 = 1", "t.script:1: expect needs a comparison (==, !=, <, <=, >, >=, ~=); found \"=\""},
        {"expect 1", "t.script:1: expect needs a comparison (==, !=, <, <=, >, >=, ~=); found the end of the line"},
        {"expect 1 == 1 2", "t.script:1: unexpected \"2\" after the expect command (column 15)"},
        {"expect \"line\\nbreak\" == \"x\"", "t.script:1: expected \"line\\nbreak\" == \"x\"; found \"line\\nbreak\""},
    };
    for (const Check& c : cases) {
        // Emptied for each case so that the size check below counts this line's messages alone.
        err.clear();
        const int code = run(c.line);
        if (!c.error) {
            EXPECT_EQ(code, 0) << c.line << ": " << console.lastError();
            continue;
        }
        EXPECT_EQ(code, 1) << c.line;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test and the message may go on after the given text.
        EXPECT_EQ(console.lastError().rfind(c.error, 0), 0u) << c.line << "\n  gave: " << console.lastError();
        // Guards the access to err[0] on the next line.
        ASSERT_EQ(err.size(), 1u) << c.line;
        EXPECT_EQ(err[0], console.lastError());
    }
}

TEST_F(ConsoleFixture, FloatFieldsEqualTheNumbersScriptsWrite) {
    // As a double, 0.1f is about 0.1000000015, slightly above the script's 0.1. Compared as
    // doubles, == and <= would both fail, so the console has to allow for the field's float
    // precision.
    gauge->speed = 0.1f;
    ok("expect Gauge.main.speed == 0.1\n"
       "expect Gauge.main.speed <= 0.1\n"
       "expect Gauge.main.speed >= 0.1\n");
}

}  // namespace
