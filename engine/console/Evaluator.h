#pragma once
// Evaluating expressions against the world, and writing through them (`set`).
#include <map>
#include <string>
#include <vector>

#include "Node.h"
#include "console/Console.h"

namespace eng {
class World;
}

namespace eng::console {

/// A path that leads nowhere: no object by that path, an empty reference on the way, no
/// component of that kind. `until` waits while it lasts; comparing with `none` reads it as none.
class Nowhere : public ScriptError {
public:
    using ScriptError::ScriptError;
};

struct Builtin {
    BuiltinGetter get;
    BuiltinSetter set;
};

/// A subject of `expect NAME KEY ...` (Console::addExpectSubject).
struct ExpectSubject {
    std::string keyWhat;
    SubjectReader read;
};

/// What expressions are evaluated against.
struct Context {
    explicit Context(World& w) : world(w) {}
    World& world;
    std::map<std::string, Value> variables;
    std::map<std::string, std::vector<Builtin>> builtins;  // last added first
    std::map<std::string, ExpectSubject> expectSubjects;
};

Value evaluate(Context& cx, const Node& node);
void assign(Context& cx, const Node& target, const Value& value);

// Parts of evaluation that live in Members.cpp.
Value objectByPath(Context& cx, const Node& node);
Value firstWith(Context& cx, const Node& node);
Value readMember(Context& cx, const Node& node);
Value callMethod(Context& cx, const Node& node);
Value componentOf(Context& cx, const Node& node);
Value readIndex(Context& cx, const Node& node);
void assignMember(Context& cx, const Node& node, const Value& value);
void assignIndex(Context& cx, const Node& node, const Value& value);

/// "path "X" leads nowhere: why".
[[noreturn]] void leadsNowhere(const Node& node, const std::string& why);
/// A value as messages show it: strings quoted, records with their fields.
std::string describe(const Value& value);
/// "an int", "a Gsen", "an object" ...
std::string aTypeName(const Value& value);

}  // namespace eng::console
