/*
 * Reads a comparison from a command's arguments and checks it against the world. readExpectation
 * and readComparison only build the Expectation; check evaluates its expressions afresh on each
 * call, which is how until sees a value change from frame to frame. The verdict carries the text
 * that failure messages show after "found".
 */
#include "Expectation.h"

#include "Evaluator.h"

namespace eng::console {

std::string Expectation::text() const {
    std::string s = (left.empty() ? leftText : left.text()) + " " + textOf(op) + " " + right.text();
    if (!tolerance.empty()) s += " within " + tolerance.text();
    return s;
}

void readComparison(CommandArgs& args, Expectation& e) {
    static const char* ops = "a comparison (==, !=, <, <=, >, >=, ~=)";
    const std::string symbol = args.symbol(ops);
    const auto op = compareOpOf(symbol);
    if (!op) throw ScriptError(args.command() + " needs " + ops + "; found \"" + symbol + "\"");
    e.op = *op;
    e.right = args.expression("a value to compare with");
    if (args.accept("within")) {
        // Refused before the tolerance is read, because holds would ignore it for any other
        // operator.
        if (e.op != CompareOp::Near) throw ScriptError("\"within\" goes with \"~=\"; found it after \"" + symbol + "\"");
        e.tolerance = args.expression("a tolerance");
    }
}

// Leaves the end of the arguments to the caller, since until may still have a "max" to read.
Expectation readExpectation(CommandArgs& args) {
    Expectation e;
    e.left = args.expression("a value to check");
    readComparison(args, e);
    return e;
}

namespace {
struct Side {
    Value value;
    std::string nowhere;  // why the path leads nowhere, or empty
};

// Holds back only Nowhere, so that check can weigh it against the other side; other script errors
// go straight through.
Side read(Console& console, const Expression& e) {
    Side s;
    try {
        s.value = console.evaluate(e);
    } catch (const Nowhere& n) {
        s.nowhere = n.what();
    }
    return s;
}
}  // namespace

Verdict check(Console& console, const Expectation& e, const Value* left) {
    Side a = left ? Side{*left, {}} : read(console, e.left);
    Side b = read(console, e.right);
    const bool againstNone = e.op == CompareOp::Equal || e.op == CompareOp::NotEqual;
    // A missing path passes only for == or != against a side that really evaluated to none. With
    // both sides missing, the left one is reported.
    if (!a.nowhere.empty() && !(againstNone && b.nowhere.empty() && b.value.isNone())) throw Nowhere(a.nowhere);
    if (!b.nowhere.empty() && !(againstNone && a.nowhere.empty() && a.value.isNone())) throw Nowhere(b.nowhere);

    double tolerance = kDefaultTolerance;
    if (!e.tolerance.empty()) {
        const Value t = console.evaluate(e.tolerance);
        if (!t.isNumber() || t.asFloat() < 0)
            throw ScriptError("a tolerance is a number of at least 0; found " + describe(t));
        tolerance = t.asFloat();
    }
    Verdict v;
    v.holds = holds(a.value, e.op, b.value, tolerance);
    v.found = describe(a.value);
    // A literal is already visible in the expected text, so only a computed right side is added:
    // "3" against 5, but "3 == 4" against a variable holding 4.
    if (!e.right.isLiteral()) v.found += std::string(" ") + textOf(e.op) + " " + describe(b.value);
    return v;
}

}  // namespace eng::console
