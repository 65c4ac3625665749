// Built-in members of objects (and of components, meaning their object), and `.enabled` of
// components.
#include <type_traits>

#include "CoreCommands.h"
#include "Evaluator.h"
#include "core/Component.h"
#include "core/SceneObject.h"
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

std::string needString(const char* member, const Value& v) {
    if (v.type() != T::String) wrongType(member, "a string", v);
    return v.asString();
}

Vec3 needVec3(const char* member, const Value& v) {
    if (v.type() != T::Vector3) wrongType(member, "a vector (x, y, z)", v);
    return v.asVec3();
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

// An object built-in: reads (and writes, when `set` is given) the target's object.
template <class G, class S>
void objectBuiltin(Console& c, const char* name, G get, S set) {
    BuiltinSetter setter;
    // With nullptr for `set` this block is not compiled, since nullptr cannot be called, and
    // `setter` stays empty. writeBuiltin reports such a member as read-only. `name` is captured as
    // a pointer, so it must outlive the console's registrations; the string literals used below
    // do.
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
        setter = [set, name](const BuiltinTarget& t, const Value& v) {
            set(*t.object, name, v);
            return true;
        };
    // The getter has a value for every target, so these members apply to components as well,
    // through `t.object`.
    c.addBuiltin(
        name, [get](const BuiltinTarget& t) -> std::optional<Value> { return Value(get(*t.object)); }, setter);
}

}  // namespace

void addObjectBuiltins(Console& c) {
    objectBuiltin(
        c, "active", [](SceneObject& o) { return o.activeSelf(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setActive(needBool(n, v)); });
    objectBuiltin(c, "activeInHierarchy", [](SceneObject& o) { return o.activeInHierarchy(); }, nullptr);
    objectBuiltin(
        c, "name", [](SceneObject& o) { return o.name(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setName(needString(n, v)); });
    objectBuiltin(
        c, "tag", [](SceneObject& o) { return o.tag(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setTag(needString(n, v)); });
    // The setter leaves its name parameter unused because needLayer writes `.layer` into its
    // messages itself.
    objectBuiltin(
        c, "layer", [](SceneObject& o) { return o.layer(); },
        [](SceneObject& o, const char*, const Value& v) { o.setLayer(needLayer(o, v)); });
    objectBuiltin(
        c, "position", [](SceneObject& o) { return o.position(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setPosition(needVec3(n, v)); });
    objectBuiltin(
        c, "localPosition", [](SceneObject& o) { return o.localPosition(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setLocalPosition(needVec3(n, v)); });
    // Rotations are exchanged as Euler angles in a vector, so `.rotation.x` can be set like any
    // other vector part.
    objectBuiltin(
        c, "rotation", [](SceneObject& o) { return o.euler(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setEuler(needVec3(n, v)); });
    objectBuiltin(
        c, "localRotation", [](SceneObject& o) { return o.localEuler(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setLocalEuler(needVec3(n, v)); });
    objectBuiltin(
        c, "localScale", [](SceneObject& o) { return o.localScale(); },
        [](SceneObject& o, const char* n, const Value& v) { o.setLocalScale(needVec3(n, v)); });
    objectBuiltin(c, "forward", [](SceneObject& o) { return o.forward(); }, nullptr);
    objectBuiltin(c, "parent", [](SceneObject& o) { return Ref<SceneObject>(o.parent()); }, nullptr);
    // The cast picks the integer type that Value stores, the same one used for `count` on lists.
    objectBuiltin(
        c, "childCount", [](SceneObject& o) { return static_cast<std::int64_t>(o.childCount()); }, nullptr);

    // Registered directly because objectBuiltin would make it apply to objects too. The nullopt
    // for a plain object makes the lookup go on, so `/A.enabled` ends as an unknown member while
    // `/A:Kind.enabled` works.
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
