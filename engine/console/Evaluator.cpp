// Literals, variables, vectors and arithmetic; the rest of evaluation is in Members.cpp.
#include "Evaluator.h"

#include <cstdint>

#include "core/Reflection.h"

namespace eng::console {

namespace {

using T = Value::Type;

// 0 stands for "not a vector", so callers use the result both as a test and as the size to pass to
// narrow.
int dimension(const Value& v) {
    switch (v.type()) {
        case T::Vector2: return 2;
        case T::Vector3: return 3;
        case T::Vector4: return 4;
        default: return 0;
    }
}

// Lets one set of Vec4 operations serve all three sizes. Call it only when dimension is not 0,
// since the default case reads the value as a Vector4.
Vec4 widen(const Value& v) {
    switch (v.type()) {
        case T::Vector2: return Vec4(v.asVec2(), 0, 0);
        case T::Vector3: return Vec4(v.asVec3(), 0);
        default: return v.asVec4();
    }
}

// Drops the padding that widen added. Any n other than 2 or 3 gives a Vector4.
Value narrow(const Vec4& v, int n) {
    if (n == 2) return Value(Vec2(v));
    if (n == 3) return Value(Vec3(v));
    return Value(v);
}

[[noreturn]] void cannot(const Node& n, const Value& a, const Value& b) {
    throw ScriptError("cannot apply \"" + n.name + "\" to " + aTypeName(a) + " and " + aTypeName(b) + " in " + n.text);
}

// Works on the two operands in 64 bits and reports a result that does not fit instead of wrapping:
// 9223372036854775807 + 1 throws. Any operator other than + and - is multiplied, so binary must
// deal with / before calling this.
Value integerOp(const Node& n, std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    bool overflow = false;
    if (n.name == "+") overflow = __builtin_add_overflow(a, b, &r);
    else if (n.name == "-") overflow = __builtin_sub_overflow(a, b, &r);
    else overflow = __builtin_mul_overflow(a, b, &r);
    if (overflow) throw ScriptError("integer overflow in " + n.text);
    return Value(r);
}

Value binary(const Node& n, const Value& a, const Value& b) {
    const char op = n.name[0];
    // Comes before the number rules so that one string operand turns + into joining, whatever the
    // other side is: "n" + 3 gives "n3".
    if (op == '+' && (a.type() == T::String || b.type() == T::String))
        return Value((a.type() == T::String ? a.asString() : a.toString()) +
                     (b.type() == T::String ? b.asString() : b.toString()));
    if (a.isNumber() && b.isNumber()) {
        // Division is done in double even for two integers, so 7 / 2 is 3.5 and 6 / 2 is a float,
        // not an int.
        if (op == '/') {
            if (b.asFloat() == 0.0) throw ScriptError("division by zero in " + n.text);
            return Value(a.asFloat() / b.asFloat());
        }
        if (a.type() == T::Int && b.type() == T::Int) return integerOp(n, a.asInt(), b.asInt());
        const double x = a.asFloat(), y = b.asFloat();
        return Value(op == '+' ? x + y : op == '-' ? x - y : x * y);
    }
    const int da = dimension(a), db = dimension(b);
    // Sizes must match: a Vector2 plus a Vector3 passes none of the rules and ends in cannot.
    if (da && da == db && (op == '+' || op == '-')) {
        const Vec4 x = widen(a), y = widen(b);
        return narrow(op == '+' ? x + y : x - y, da);
    }
    if (da && b.isNumber() && (op == '*' || op == '/')) {
        // The zero test comes after the narrowing to float, because a divisor such as 1e-60 is
        // nonzero as a double but becomes 0 as a float.
        const float f = static_cast<float>(b.asFloat());
        if (op == '/' && f == 0.0f) throw ScriptError("division by zero in " + n.text);
        return narrow(op == '*' ? widen(a) * f : widen(a) / f, da);
    }
    // Only * works with the number on the left; a number divided by a vector is refused below.
    if (db && a.isNumber() && op == '*') return narrow(widen(b) * static_cast<float>(a.asFloat()), db);
    cannot(n, a, b);
}

// Evaluates the components from left to right and stores them as float, the type of the engine's
// vectors. The Vec4 has four slots, so the node must not have more than four children.
Value vectorOf(Context& cx, const Node& n) {
    Vec4 v(0.0f);
    for (size_t i = 0; i < n.kids.size(); ++i) {
        const Value c = evaluate(cx, *n.kids[i]);
        if (!c.isNumber())
            throw ScriptError("a vector holds numbers; found " + aTypeName(c) + " " + describe(c) + " at " +
                              n.kids[i]->text);
        v[static_cast<int>(i)] = static_cast<float>(c.asFloat());
    }
    return narrow(v, static_cast<int>(n.kids.size()));
}

// A name on its own has no value, so this only picks the most helpful message. A name that is both
// class and enumeration is reported as a class.
[[noreturn]] void bareName(const Node& n) {
    if (reflection::findClass(n.name))
        throw ScriptError(n.name + " is a class: name one of its static members (" + n.name + ".member)");
    if (reflection::findEnum(n.name))
        throw ScriptError(n.name + " is an enumeration: name one of its values (" + n.name + ".value)");
    throw ScriptError("unknown name \"" + n.name + "\"");
}

}  // namespace

// Walks the tree recursively: children are evaluated first and their values combined here.
// Failures leave as ScriptError, or as its subclass Nowhere from leadsNowhere, and pass through
// every level untouched.
Value evaluate(Context& cx, const Node& n) {
    switch (n.kind) {
        case Node::Kind::Literal: return n.literal;
        case Node::Kind::Variable: {
            auto it = cx.variables.find(n.name);
            if (it == cx.variables.end()) throw ScriptError("$" + n.name + " is not set (let " + n.name + " ...)");
            return it->second;
        }
        // Needs no break, as bareName does not return.
        case Node::Kind::Name: bareName(n);
        case Node::Kind::ObjectPath: return objectByPath(cx, n);
        case Node::Kind::FirstWith: return firstWith(cx, n);
        case Node::Kind::Member: return readMember(cx, n);
        case Node::Kind::Call: return callMethod(cx, n);
        case Node::Kind::ComponentOf: return componentOf(cx, n);
        case Node::Kind::Index: return readIndex(cx, n);
        case Node::Kind::Vector: return vectorOf(cx, n);
        case Node::Kind::Negate: {
            const Value v = evaluate(cx, *n.kids[0]);
            if (v.type() == T::Int) {
                // -9223372036854775808 has no positive counterpart in 64 bits, and negating it
                // would be undefined behaviour.
                if (v.asInt() == INT64_MIN) throw ScriptError("integer overflow in " + n.text);
                return Value(-v.asInt());
            }
            if (v.type() == T::Float) return Value(-v.asFloat());
            if (const int d = dimension(v)) return narrow(-widen(v), d);
            throw ScriptError("cannot negate " + aTypeName(v) + " in " + n.text);
        }
        case Node::Kind::Binary: {
            // Separate statements fix the order, left before right, which matters when an operand
            // calls a method. Both sides are evaluated in full before binary checks their types.
            const Value a = evaluate(cx, *n.kids[0]);
            const Value b = evaluate(cx, *n.kids[1]);
            return binary(n, a, b);
        }
    }
    throw ScriptError("cannot evaluate " + n.text);
}

void assign(Context& cx, const Node& target, const Value& value) {
    switch (target.kind) {
        case Node::Kind::Member: return assignMember(cx, target, value);
        case Node::Kind::Index: return assignIndex(cx, target, value);
        default:
            throw ScriptError("cannot set " + target.text + ": name a field or built-in (TARGET.FIELD) or a list item");
    }
}

// Throws Nowhere rather than a plain ScriptError so that check and until can tell a missing object
// from a real mistake.
void leadsNowhere(const Node& node, const std::string& why) {
    throw Nowhere("path \"" + node.text + "\" leads nowhere" + (why.empty() ? "" : ": " + why));
}

std::string aTypeName(const Value& v) {
    const std::string name = v.typeName();
    const char c = name.empty() ? 'x' : name[0];
    const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'A' || c == 'E' ||
                       c == 'I' || c == 'O' || c == 'U';
    // The one type named without an article.
    if (v.type() == T::None) return "none";
    return (vowel ? "an " : "a ") + name;
}

namespace {
std::string describeAt(const Value& v, int depth) {
    // The depth limit stops the expansion of nested records: the outermost is depth 0, lists count
    // as a level too, and a record at depth 4 is shown by toString instead.
    if (v.type() == T::Record && depth < 4) {
        const RecordPtr r = v.asRecord();
        if (!r.info || !r.address) return v.toString(true);
        std::string s = r.info->name + "{";
        bool first = true;
        // Fields of the record's own class come first, then those of each base in turn.
        for (const ClassInfo* c = r.info; c; c = c->base)
            for (const FieldInfo& f : c->fields) {
                if (f.isStatic) continue;
                s += (first ? "" : ", ") + f.name + ": " + describeAt(f.get(r.address), depth + 1);
                first = false;
            }
        return s + "}";
    }
    if (v.type() == T::List) {
        std::string s = "[";
        const ValueList& items = v.asList();
        for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + describeAt(items[i], depth + 1);
        return s + "]";
    }
    // Quotes and escapes make the ends of a string and its invisible characters show up in a
    // message: a tab appears as \t.
    if (v.type() == T::String) {
        std::string s = "\"";
        for (char c : v.asString()) {
            switch (c) {
                case '"': s += "\\\""; break;
                case '\\': s += "\\\\"; break;
                case '\n': s += "\\n"; break;
                case '\r': s += "\\r"; break;
                case '\t': s += "\\t"; break;
                default: s += c;
            }
        }
        return s + "\"";
    }
    return v.toString(true);
}
}  // namespace

std::string describe(const Value& v) { return describeAt(v, 0); }

}  // namespace eng::console
