// Built-in members of objects (and of components, meaning their object) from the scene object's
// bind table, and `.enabled` of components.

#include "CoreCommands.h"
#include "Evaluator.h"
#include "core/Component.h"
#include "core/SceneObject.h"
#include "core/SceneObjectBind.h"
#include "core/World.h"

namespace eng::console {

namespace {

using T = Value::Type;

// Shared by the need functions below, which return a plain value or end here. They compare exact
// types and convert nothing: the number 1 is not accepted for a bool.
[[noreturn]] void wrongType(const char* member, const char* takes, const Value& v) {
    throw ScriptError(std::string(".") + member + " takes " + takes + "; found " + aTypeName(v) + " " + describe(v));
}

bool needBool(const char* member, const Value& v) {
    if (v.type() != T::Bool) wrongType(member, "true or false", v);
    return v.asBool();
}

// Accepts a layer name, looked up in the layers of the object's own world, or its number. Both end
// as an index, so `.layer` reads back as a number even when it was set by name.
int needLayer(SceneObject& o, const Value& v) {
    if (v.type() == T::String) {
        const int i = o.world().layers().indexOf(v.asString());
        if (i < 0) throw ScriptError(".layer: no layer is named " + describe(v));
        return i;
    }
    if (v.type() != T::Int) wrongType("layer", "a layer number (0 to 31) or name", v);
    // The range is tested on the 64-bit value, before the cast to int could cut a large number
    // down to one that looks valid.
    if (v.asInt() < 0 || v.asInt() > 31) throw ScriptError(".layer takes 0 to 31; found " + describe(v));
    return static_cast<int>(v.asInt());
}

// What a member of the object's table takes, in the words of the console's messages.
std::string takes(const TypeDesc& t) {
    switch (t.shape) {
        case TypeShape::Bool: return "true or false";
        case TypeShape::String: return "a string";
        case TypeShape::Int: return "an integer";
        case TypeShape::Float: return "a number";
        case TypeShape::Vector:
            if (t.maxSize == 3) return "a vector (x, y, z)";
            return "a " + t.name();
        default: return "a " + t.name();
    }
}

}  // namespace

void addObjectBuiltins(Console& c) {
    // Every field of the scene object's bind table is a member of objects (and of components,
    // meaning their object).
    for (const FieldInfo& f : sceneObjectClass().fields) {
        const FieldInfo* field = &f;
        BuiltinSetter setter;
        if (!f.readOnly)
            setter = [field](const BuiltinTarget& t, const Value& v) {
                if (field->type.score(v) == 0) wrongType(field->name.c_str(), takes(field->type).c_str(), v);
                try {
                    field->set(t.object, v);
                } catch (const std::exception& e) {
                    throw ScriptError("." + field->name + ": " + e.what());
                }
                return true;
            };
        c.addBuiltin(
            f.name, [field](const BuiltinTarget& t) -> std::optional<Value> { return field->get(t.object); }, setter);
    }
    // A layer is also set by its name, which only the object's world knows.
    c.addBuiltin(
        "layer", [](const BuiltinTarget& t) -> std::optional<Value> { return Value(t.object->layer()); },
        [](const BuiltinTarget& t, const Value& v) {
            t.object->setLayer(needLayer(*t.object, v));
            return true;
        });

    c.addBuiltin(
        "enabled",
        [](const BuiltinTarget& t) -> std::optional<Value> {
            if (!t.component) return std::nullopt;
            return Value(t.component->enabled());
        },
        [](const BuiltinTarget& t, const Value& v) {
            if (!t.component) return false;
            t.component->setEnabled(needBool("enabled", v));
            return true;
        });
}

}  // namespace eng::console
