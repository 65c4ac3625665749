// The store's console commands: store get KEY, store set KEY int|float|string VALUE, store del KEY,
// and the subject of `expect store KEY OP VALUE`.
#include <limits>

#include "console/Console.h"
#include "core/World.h"
#include "store/Store.h"

namespace eng {

namespace {

/// The store of the console's world (world.module<Store>()); fails when none is open.
Store& openStore(Console& console) {
    Store* s = console.world().module<Store>();
    if (!s) throw ScriptError("no store is open");
    return *s;
}

/// A stored value as the language reads it: int, float or string, or none for a missing key.
Value storedValue(const Store& store, const std::string& key) {
    const auto v = store.get(key);
    if (!v) return Value();
    if (auto* i = std::get_if<std::int32_t>(&*v)) return Value(static_cast<std::int64_t>(*i));
    if (auto* f = std::get_if<float>(&*v)) return Value(*f);
    return Value(std::get<std::string>(*v));
}

std::string typed(const Console& c, const Value& v) {
    switch (v.type()) {
        case Value::Type::Int: return "int " + c.describe(v);
        case Value::Type::Float: return "float " + c.describe(v);
        case Value::Type::String: return "string " + c.describe(v);
        default: return "none";
    }
}

void set(const Console& c, Store& store, const std::string& key, CommandArgs& args) {
    const std::string type = args.word("a type (int, float or string)");
    const Value v = args.value("a value to store");
    args.end();
    if (type == "int") {
        if (v.type() != Value::Type::Int || v.asInt() < std::numeric_limits<std::int32_t>::min() ||
            v.asInt() > std::numeric_limits<std::int32_t>::max())
            throw ScriptError("store set " + key + " int needs a 32-bit integer; found " + c.describe(v));
        store.setInt(key, static_cast<std::int32_t>(v.asInt()));
    } else if (type == "float") {
        if (!v.isNumber()) throw ScriptError("store set " + key + " float needs a number; found " + c.describe(v));
        store.setFloat(key, static_cast<float>(v.asFloat()));
    } else if (type == "string") {
        if (v.type() != Value::Type::String)
            throw ScriptError("store set " + key + " string needs a string in quotes; found " + c.describe(v));
        store.setString(key, v.asString());
    } else {
        throw ScriptError("store set needs a type (int, float or string); found \"" + type + "\"");
    }
}

void store(Console& c, CommandArgs& args) {
    const std::string action = args.word("get, set or del");
    if (action != "get" && action != "set" && action != "del")
        throw ScriptError("store needs get, set or del; found \"" + action + "\"");
    const std::string key = args.word("a store key");
    Store& s = openStore(c);
    if (action == "get") {
        args.end();
        c.print(key + ": " + typed(c, storedValue(s, key)));
    } else if (action == "set") {
        set(c, s, key, args);
    } else {
        args.end();
        s.remove(key);
    }
}

}  // namespace

void installStoreConsole(Console& console) {
    console.addCommand("store", store);
    console.addExpectSubject("store", "a store key",
                             [](Console& c, const std::string& key) { return storedValue(openStore(c), key); });
}

}  // namespace eng
