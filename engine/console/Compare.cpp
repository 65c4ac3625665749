/*
 * Decides whether a script comparison between two values holds, and maps operators to and from
 * their text. holds sends == and != to equal and ~= to near; the remaining operators read the sign
 * that order returns. An empty result from order means either a NaN, which makes the comparison
 * false, or a pair of types without an order, which throws ScriptError. No state is kept between
 * calls.
 */
#include "Compare.h"

#include <cmath>

#include "Evaluator.h"

namespace eng::console {

namespace {

using T = Value::Type;

bool bothIntegers(const Value& a, const Value& b) { return a.type() == T::Int && b.type() == T::Int; }

// -1, 0, 1; or nothing when the pair has no order.
std::optional<int> order(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // Integers stay out of the float path because float cannot tell 16777217 from 16777216. As
        // two integers they differ, while 16777217 against the float 16777216.0 gives 0.
        if (bothIntegers(a, b)) return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
        // Fields are float: 0.1 in a script must equal 0.1f read from a field.
        const float x = static_cast<float>(a.asFloat()), y = static_cast<float>(b.asFloat());
        // A NaN would fail both tests below and come out as 0, which means equal.
        if (std::isnan(x) || std::isnan(y)) return std::nullopt;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type() == T::String && b.type() == T::String) {
        const int c = a.asString().compare(b.asString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a.type() == T::Enum && b.type() == T::Enum && a.asEnum().info == b.asEnum().info)
        return a.asEnum().value < b.asEnum().value ? -1 : a.asEnum().value > b.asEnum().value ? 1 : 0;
    return std::nullopt;
}

bool equal(const Value& a, const Value& b) {
    // An empty optional does not equal 0, so NaN == NaN is false and NaN != NaN is true.
    if (a.isNumber() && b.isNumber()) return order(a, b) == 0;
    return valuesEqual(a, b);
}

int dimension(const Value& v) {
    return v.type() == T::Vector2 ? 2 : v.type() == T::Vector3 ? 3 : v.type() == T::Vector4 ? 4 : 0;
}

Vec4 widen(const Value& v) {
    if (v.type() == T::Vector2) return Vec4(v.asVec2(), 0, 0);
    if (v.type() == T::Vector3) return Vec4(v.asVec3(), 0);
    return v.asVec4();
}

bool near(const Value& a, const Value& b, double tolerance) {
    // The difference is taken in double, without the cast to float that order makes, and the bound
    // is inclusive: 1 ~= 1.00005 differs by 0.00005 and holds at the default 1e-4.
    if (a.isNumber() && b.isNumber()) return std::fabs(a.asFloat() - b.asFloat()) <= tolerance;
    const int d = dimension(a);
    if (d && d == dimension(b)) {
        const Vec4 x = widen(a), y = widen(b);
        // The test is negated so that a NaN component fails it too; unused components of the
        // widened vectors are not visited.
        for (int i = 0; i < d; ++i)
            if (!(std::fabs(double(x[i]) - double(y[i])) <= tolerance)) return false;
        return true;
    }
    throw ScriptError("\"~=\" compares numbers, or vectors of one size; found " + aTypeName(a) + " and " +
                      aTypeName(b));
}

}  // namespace

std::optional<CompareOp> compareOpOf(const std::string& s) {
    if (s == "==") return CompareOp::Equal;
    if (s == "!=") return CompareOp::NotEqual;
    if (s == "<") return CompareOp::Less;
    if (s == "<=") return CompareOp::LessEqual;
    if (s == ">") return CompareOp::Greater;
    if (s == ">=") return CompareOp::GreaterEqual;
    if (s == "~=") return CompareOp::Near;
    return std::nullopt;
}

const char* textOf(CompareOp op) {
    switch (op) {
        case CompareOp::Equal: return "==";
        case CompareOp::NotEqual: return "!=";
        case CompareOp::Less: return "<";
        case CompareOp::LessEqual: return "<=";
        case CompareOp::Greater: return ">";
        case CompareOp::GreaterEqual: return ">=";
        case CompareOp::Near: return "~=";
    }
    return "?";
}

bool holds(const Value& a, CompareOp op, const Value& b, double tolerance) {
    switch (op) {
        case CompareOp::Equal: return equal(a, b);
        case CompareOp::NotEqual: return !equal(a, b);
        case CompareOp::Near: return near(a, b, tolerance);
        default: break;
    }
    const auto o = order(a, b);
    if (!o) {
        if (a.isNumber() && b.isNumber()) return false;  // NaN
        throw ScriptError(std::string("\"") + textOf(op) + "\" compares two numbers, two strings or two values of one enumeration; found " +
                          aTypeName(a) + " and " + aTypeName(b));
    }
    switch (op) {
        case CompareOp::Less: return *o < 0;
        case CompareOp::LessEqual: return *o <= 0;
        case CompareOp::Greater: return *o > 0;
        // GreaterEqual is the one operator left here. A new CompareOp without its own case would
        // also be treated as >=.
        default: return *o >= 0;
    }
}

}  // namespace eng::console
