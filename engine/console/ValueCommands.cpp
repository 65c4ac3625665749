// Commands that read and write values: call, set, print, let; and quit.
#include <cctype>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "console/Console.h"

namespace eng::console {

namespace {

// Looks through nested lists as well, so a record two lists deep is still found.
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
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        const auto u = static_cast<unsigned char>(ch);
        if (!(std::isalnum(u) || ch == '_' || u >= 0x80)) return false;
    }
    return true;
}

void call(Console& c, CommandArgs& args) {
    const Expression e = args.expression("a call (TARGET.METHOD(ARGS))");
    // The kind is checked on the parsed expression before anything is evaluated, so a rejected
    // line has no effect.
    if (nodeOf(e).kind != Node::Kind::Call)
        throw ScriptError("call needs a method call (TARGET.METHOD(ARGS)); found " + e.text());
    c.evaluate(e);
}

void set(Console& c, CommandArgs& args) {
    const Expression target = args.expression("what to set (TARGET.FIELD)");
    const Node::Kind k = nodeOf(target).kind;
    // Checked before the value is read, so a bad target is the first thing reported. A plain
    // variable is refused here; `let` sets those.
    if (k != Node::Kind::Member && k != Node::Kind::Index)
        throw ScriptError("set needs a field or built-in (TARGET.FIELD) or a list item; found " + target.text());
    const Value v = args.value("a value to set");
    c.assign(target, v);
}

void print(Console& c, CommandArgs& args) {
    const Value v = args.value("a value to print");
    // A string is printed as it is; other values, lists of strings included, go through describe.
    c.print(v.type() == Value::Type::String ? v.asString() : c.describe(v));
}

void let(Console& c, CommandArgs& args) {
    const std::string name = args.word("a name");
    if (!isName(name)) throw ScriptError("let needs a name of letters, digits and _; found \"" + name + "\"");
    const Expression e = args.expression("a value");
    // Only the result shows whether a record is involved, so calls made by the expression have
    // already run when it is refused. The variable is left unchanged in that case.
    const Value v = c.evaluate(e);
    // A record is a view into its owner, which may go away before the variable does.
    if (holdsRecord(v))
        throw ScriptError("let " + name + ": " + e.text() +
                          " holds a record, which lives inside its owner; keep the owner instead");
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
    console.addCommand("let", let);
    console.addCommand("quit", quit);
}

}  // namespace eng::console
