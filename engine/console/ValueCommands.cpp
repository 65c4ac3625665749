// Commands that read and write values: call, set, print, let; and quit.
#include <cctype>
#include <cmath>
#include <cstdio>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "console/Console.h"

namespace eng::console {

namespace {

// Searches nested lists too, so [[record]] counts as holding one; an empty list does not.
bool holdsRecord(const Value& v) {
    if (v.type() == Value::Type::Record) return true;
    if (v.type() == Value::Type::List)
        for (const Value& item : v.asList())
            if (holdsRecord(item)) return true;
    return false;
}

bool isName(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char ch : s) {
        // std::isalnum is undefined for negative arguments, which a plain char above 0x7F can be,
        // hence the cast. The last test lets those bytes through, so UTF-8 names pass; "x2" is a
        // name, "2x" is not.
        const auto u = static_cast<unsigned char>(ch);
        if (!(std::isalnum(u) || ch == '_' || u >= 0x80)) return false;
    }
    return true;
}

void call(Console& c, CommandArgs& args) {
    const Expression e = args.expression("a call (TARGET.METHOD(ARGS))");
    // Looks only at the outermost node: /A.f(1) passes, while /A.f(1).x is a Member and is refused
    // before anything runs.
    if (nodeOf(e).kind != Node::Kind::Call)
        throw ScriptError("call needs a method call (TARGET.METHOD(ARGS)); found " + e.text());
    c.evaluate(e);
}

void set(Console& c, CommandArgs& args) {
    const Expression target = args.expression("what to set (TARGET.FIELD)");
    const Node::Kind k = nodeOf(target).kind;
    // Checked before the value is read, so a wrong target is reported even when the value is
    // missing or wrong too.
    if (k != Node::Kind::Member && k != Node::Kind::Index)
        throw ScriptError("set needs a field or built-in (TARGET.FIELD) or a list item; found " + target.text());
    const Value v = args.value("a value to set");
    c.assign(target, v);
}

void print(Console& c, CommandArgs& args) {
    const Value v = args.value("a value to print");
    c.print(v.type() == Value::Type::String ? v.asString() : c.describe(v));
}

// A value as a person reads it: numbers rounded to two decimals (1.83e-08 reads 0, 0.3333333433
// reads 0.33), vectors and lists likewise, strings without quotes.
std::string readable(const Value& v) {
    auto num = [](double d) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", std::round(d * 100.0) / 100.0);
        std::string s = buf;
        // Only text with a point is trimmed, so inf from a vector component stays whole. 2.50
        // becomes 2.5, and 3.00 loses its zeros and then its point.
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        // -0.001 rounds to negative zero, prints as -0.00 and is trimmed to -0, so the sign is
        // taken off here.
        return s == "-0" ? std::string("0") : s;
    };
    switch (v.type()) {
        case Value::Type::Float: return std::isfinite(v.asFloat()) ? num(v.asFloat()) : v.toString();
        case Value::Type::Vector2: return "(" + num(v.asVec2().x) + ", " + num(v.asVec2().y) + ")";
        case Value::Type::Vector3: {
            const Vec3 p = v.asVec3();
            return "(" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ")";
        }
        case Value::Type::Vector4: {
            const Vec4 p = v.asVec4();
            return "(" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ", " + num(p.w) + ")";
        }
        case Value::Type::List: {
            std::string out = "[";
            for (const Value& item : v.asList()) out += (out.size() > 1 ? ", " : "") + readable(item);
            return out + "]";
        }
        default: return v.toString(false);
    }
}

// say "TEXT": prints TEXT with each {EXPR} in it replaced by the value, as a person reads it.
void say(Console& c, CommandArgs& args) {
    const std::string text = args.string("a text in quotes");
    args.end();
    // The line is built whole and printed at the end, so an error part way prints nothing, though
    // expressions before it have already been evaluated.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Doubled braces are tested before single ones, or the first { of {{ would open an
        // expression: a{{b}} prints a{b}.
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (text[i] == '}') throw ScriptError("say: a } at character " + std::to_string(i + 1) + " closes no {");
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        // The first } ends the expression, so braces do not nest. In x={$x}! the { is at index 2
        // and the } at 5, so the two characters from 3 are evaluated; i then moves to the } and
        // the loop steps on to the !.
        const size_t close = text.find('}', i + 1);
        if (close == std::string::npos)
            throw ScriptError("say: the { at character " + std::to_string(i + 1) + " is not closed by a }");
        out += readable(c.evaluate(text.substr(i + 1, close - i - 1)));
        i = close;
    }
    c.print(out);
}

void let(Console& c, CommandArgs& args) {
    const std::string name = args.word("a name");
    if (!isName(name)) throw ScriptError("let needs a name of letters, digits and _; found \"" + name + "\"");
    const Expression e = args.expression("a value");
    const Value v = c.evaluate(e);
    // A record is a view into its owner, which may go away before the variable does.
    if (holdsRecord(v))
        throw ScriptError("let " + name + ": " + e.text() +
                          " holds a record, which lives inside its owner; keep the owner instead");
    // Reached only once the value is evaluated and accepted, so let x $x + 1 reads the old x, and
    // a let that fails earlier leaves the variable as it was.
    c.setVariable(name, v);
}

void quit(Console& c, CommandArgs& args) {
    args.end();
    c.quit();
}

}  // namespace

void addValueCommands(Console& console) {
    console.addCommand("call", call);
    console.addCommand("set", set);
    console.addCommand("print", print);
    console.addCommand("say", say);
    console.addCommand("let", let);
    console.addCommand("quit", quit);
}

}  // namespace eng::console
