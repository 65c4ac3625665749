// Paths: objects by path, @Kind, :Kind, members (built-ins, then reflected fields), calls, [i];
// and writing through them.
#include <optional>

#include "Evaluator.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"
#include "core/SceneObjectBind.h"
#include "core/World.h"

namespace eng::console {

namespace {

using T = Value::Type;

// Both failures are plain ScriptErrors, not Nowhere: a misspelt kind will not come right by
// waiting, so `until` stops at once.
const ClassInfo& componentKind(const std::string& name) {
    const ClassInfo* kind = reflection::findClass(name);
    if (!kind) throw ScriptError("unknown component kind \"" + name + "\"");
    if (!kind->isComponent) throw ScriptError(name + " is not a component kind");
    return *kind;
}

// Falls back on the object's dynamic type when the component names no class itself. The result may
// still be null, which callers must check.
const ClassInfo* classOf(Component* c) { return c->classInfo() ? c->classInfo() : reflection::findClass(typeid(*c)); }

// An object gives a target without a component; a component gives itself and the object it sits
// on. Empty references, components without an object and other values give nothing.
std::optional<BuiltinTarget> targetOf(const Value& v) {
    if (v.type() == T::Object && v.asObject()) return BuiltinTarget{v.asObject().get(), nullptr};
    if (v.type() == T::Component && v.asComponent()) {
        Component* c = v.asComponent().get();
        if (c->object()) return BuiltinTarget{c->object(), c};
    }
    return std::nullopt;
}

std::optional<Value> readBuiltin(Context& cx, const std::string& name, const BuiltinTarget& t) {
    auto it = cx.builtins.find(name);
    if (it == cx.builtins.end()) return std::nullopt;
    // Newest registration first. A getter that returns nothing declines this target, and the next
    // older one is asked.
    for (auto b = it->second.rbegin(); b != it->second.rend(); ++b)
        if (auto v = b->get(t)) return v;
    return std::nullopt;
}

// The registration whose getter applies to the target owns the member there: its setter writes,
// and without one the member is read-only. False when no registration applies.
bool writeBuiltin(Context& cx, const Node& n, const BuiltinTarget& t, const Value& value) {
    auto it = cx.builtins.find(n.name);
    if (it == cx.builtins.end()) return false;
    for (auto b = it->second.rbegin(); b != it->second.rend(); ++b) {
        // The getter is called just to learn whether the registration applies; its value is thrown
        // away.
        if (!b->get(t)) continue;
        // A setter that returns false is reported as read-only too, and older registrations are
        // not tried.
        if (b->set && b->set(t, value)) return true;
        throw ScriptError("cannot set " + n.text + ": ." + n.name + " is read-only");
    }
    return false;
}

// `self` is null for a static field. Whatever the setter throws is rethrown with the target's text
// and the refused value, which the setter itself does not know.
void writeField(const FieldInfo& f, void* self, const Node& n, const Value& value) {
    if (f.readOnly) throw ScriptError("cannot set " + n.text + ": it is read-only");
    try {
        f.set(self, value);
    } catch (const std::exception& e) {
        throw ScriptError("cannot set " + n.text + " to " + describe(value) + ": " + e.what());
    }
}

// Names a component of the object that has the member, to point the way.
std::string componentHint(SceneObject* o, const std::string& objectText, const std::string& member, bool method) {
    // The first component that has the member is named. Destroyed ones and those without class
    // data are passed over, and an empty result adds nothing to the message.
    for (size_t i = 0; i < o->componentCount(); ++i) {
        Component* c = o->componentAt(i);
        const ClassInfo* cls = c->isDestroyed() ? nullptr : classOf(c);
        if (!cls) continue;
        if (method ? !cls->findMethods(member).empty() : cls->findField(member) != nullptr)
            return " (its " + cls->name + " has one: " + objectText + ":" + cls->name + "." + member +
                   (method ? "(...)" : "") + ")";
    }
    return "";
}

// Never returns, so the functions that end with it need no return value after it.
[[noreturn]] void noMember(const Node& base, const Value& owner, const std::string& member) {
    if (owner.type() == T::Object)
        throw ScriptError("object " + base.text + " has no member \"" + member + "\"" +
                          componentHint(owner.asObject().get(), base.text, member, false));
    throw ScriptError(base.text + " (" + aTypeName(owner) + ") has no member \"" + member + "\"");
}

// Class.member: a static field, or an enumeration value.
Value staticMember(const std::string& className, const Node& n) {
    // Tried in order: a static field of the class, then a value of the enumeration. When both
    // share the name, the static field wins.
    const ClassInfo* cls = reflection::findClass(className);
    const FieldInfo* f = cls ? cls->findField(n.name) : nullptr;
    if (f && f->isStatic) return f->get(nullptr);
    if (const EnumInfo* e = reflection::findEnum(className)) {
        int v = 0;
        if (e->valueOf(n.name, v)) return Value(EnumValue{e, v});
        // The values are listed only when no class has this name; otherwise the errors below speak
        // of the class.
        if (!cls) {
            std::string names;
            for (auto& [name, value] : e->values) names += (names.empty() ? "" : ", ") + name;
            throw ScriptError(className + " has no value \"" + n.name + "\"; it has " + names);
        }
    }
    if (!cls) throw ScriptError("unknown name \"" + className + "\"");
    if (f) throw ScriptError(className + " has no static member \"" + n.name + "\" (" + n.name + " is a field of each " +
                             className + ")");
    throw ScriptError(className + " has no static member \"" + n.name + "\"");
}

const FieldInfo& staticField(const std::string& className, const Node& n) {
    const ClassInfo* cls = reflection::findClass(className);
    const FieldInfo* f = cls ? cls->findField(n.name) : nullptr;
    if (f && f->isStatic) return *f;
    if (!cls && reflection::findEnum(className)) throw ScriptError("cannot set " + n.text + ": it is an enumeration value");
    // Returns without throwing in one case: a class and an enumeration share the name and the
    // enumeration has this value. The next line then gives the error.
    staticMember(className, n);  // throws the fitting error
    throw ScriptError(className + " has no static member \"" + n.name + "\"");
}

// "z" gives 2 for a Vector3 and -1 for a Vector2, which has no such part. Values that are not
// vectors have 0 parts and give -1 as well.
int vectorPart(const Value& v, const std::string& name) {
    const int dim = v.type() == T::Vector2 ? 2 : v.type() == T::Vector3 ? 3 : v.type() == T::Vector4 ? 4 : 0;
    static const char* names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < dim; ++i)
        if (name == names[i]) return i;
    return -1;
}

// Expects an index from vectorPart that was not -1; what is neither a Vector2 nor a Vector3 is
// read as a Vector4.
float partOf(const Value& v, int i) {
    switch (v.type()) {
        case T::Vector2: return v.asVec2()[i];
        case T::Vector3: return v.asVec3()[i];
        default: return v.asVec4()[i];
    }
}

// Changes a copy: y of (1, 2, 3) set to 9 gives (1, 9, 3). The caller has to write the result
// back.
Value withPart(const Value& v, int i, float f) {
    switch (v.type()) {
        case T::Vector2: {
            Vec2 x = v.asVec2();
            x[i] = f;
            return Value(x);
        }
        case T::Vector3: {
            Vec3 x = v.asVec3();
            x[i] = f;
            return Value(x);
        }
        default: {
            Vec4 x = v.asVec4();
            x[i] = f;
            return Value(x);
        }
    }
}

}  // namespace

// The first part is looked up among the roots, each further part among the children of the object
// found so far. Of several live roots with one name, the first in the world's order is taken.
Value objectByPath(Context& cx, const Node& n) {
    SceneObject* cur = nullptr;
    for (const std::string& part : n.parts) {
        SceneObject* found = nullptr;
        if (!cur) {
            for (size_t i = 0; i < cx.world.rootCount() && !found; ++i) {
                SceneObject* r = cx.world.rootAt(i);
                if (r->name() == part && !r->isDestroyed()) found = r;
            }
            if (!found) leadsNowhere(n, "no root object \"" + part + "\"");
        } else {
            found = cur->findChild(part);
            if (!found) leadsNowhere(n, cur->path() + " has no child \"" + part + "\"");
        }
        cur = found;
    }
    return Value(Ref<SceneObject>(cur));
}

Value firstWith(Context& cx, const Node& n) {
    const ClassInfo& kind = componentKind(n.name);
    Component* c = cx.world.findComponent(kind, true);
    // A component that sits on no object counts as not found, since the result is the object and
    // not the component.
    if (!c || !c->object()) leadsNowhere(n, "no object carries a " + n.name);
    return Value(Ref<SceneObject>(c->object()));
}

Value componentOf(Context& cx, const Node& n) {
    // The kind is checked before the base is evaluated. Otherwise `until` would take a wrong kind
    // behind a missing object for a path that may still appear, and wait for it.
    const ClassInfo& kind = componentKind(n.name);
    const Node& base = *n.kids[0];
    const Value owner = evaluate(cx, base);
    if (owner.isNone()) leadsNowhere(n, base.text + " is none");
    // The owner may itself be a component: the search then starts from its object, so one
    // component leads to another beside it.
    const auto t = targetOf(owner);
    if (!t) throw ScriptError(base.text + " is " + aTypeName(owner) + "; \":" + n.name + "\" needs an object");
    Component* c = t->object->getComponent(kind);
    if (!c) leadsNowhere(n, t->object->path() + " has no " + n.name);
    return Value(Ref<Component>(c));
}

// A bare name before the dot is a class or an enumeration and is not evaluated. Otherwise the base
// is evaluated and its type decides where the member is looked for; a case that finds nothing
// leaves the switch and ends in noMember.
Value readMember(Context& cx, const Node& n) {
    const Node& base = *n.kids[0];
    if (base.kind == Node::Kind::Name) return staticMember(base.name, n);
    const Value owner = evaluate(cx, base);
    if (owner.isNone()) leadsNowhere(n, base.text + " is none");
    switch (owner.type()) {
        case T::Object:
        case T::Component: {
            const auto t = targetOf(owner);
            // The component is there but has no object. Nowhere is thrown, so `until` goes on
            // waiting.
            if (!t) leadsNowhere(n, base.text + " is detached");
            // Built-ins come before reflected fields, so a built-in hides a field of the same
            // name. assignMember keeps the same order, so that reading and writing reach the same
            // member.
            if (auto v = readBuiltin(cx, n.name, *t)) return *v;
            if (t->component)
                if (const ClassInfo* cls = classOf(t->component))
                    if (const FieldInfo* f = cls->findField(n.name)) return f->get(static_cast<void*>(t->component));
            break;
        }
        case T::Record: {
            const RecordPtr r = owner.asRecord();
            if (const FieldInfo* f = r.info ? r.info->findField(n.name) : nullptr) return f->get(r.address);
            break;
        }
        case T::List:
            if (n.name == "count") return Value(static_cast<std::int64_t>(owner.asList().size()));
            break;
        case T::String:
            // Counts bytes: a letter that takes two bytes in UTF-8 adds 2.
            if (n.name == "length") return Value(static_cast<std::int64_t>(owner.asString().size()));
            break;
        default:
            if (const int i = vectorPart(owner, n.name); i >= 0) return Value(partOf(owner, i));
            break;
    }
    noMember(base, owner, n.name);
}

// Evaluates the arguments, finds the class and the instance to call on, then lets the class pick
// the method by name and arguments. The first child is the base and the arguments follow it.
Value callMethod(Context& cx, const Node& n) {
    ValueList args;
    for (size_t i = 1; i < n.kids.size(); ++i) args.push_back(evaluate(cx, *n.kids[i]));
    const Node& base = *n.kids[0];
    const ClassInfo* cls = nullptr;
    void* self = nullptr;
    // Called on a class name: `self` stays null, which is why a method that is not static is
    // refused further down.
    if (base.kind == Node::Kind::Name) {
        cls = reflection::findClass(base.name);
        if (!cls) {
            if (reflection::findEnum(base.name)) throw ScriptError(base.name + " is an enumeration; it has no methods");
            throw ScriptError("unknown name \"" + base.name + "\"");
        }
    } else {
        const Value owner = evaluate(cx, base);
        if (owner.isNone()) leadsNowhere(n, base.text + " is none");
        if (owner.type() == T::Component) {
            Component* c = owner.asComponent().get();
            cls = classOf(c);
            self = static_cast<void*>(c);
        } else if (owner.type() == T::Record) {
            cls = owner.asRecord().info;
            self = owner.asRecord().address;
        } else if (owner.type() == T::Object) {
            // The object's own table (setActive, setPosition ...); others live on components.
            if (sceneObjectClass().findMethods(n.name).empty())
                throw ScriptError("object " + base.text + " has no method \"" + n.name + "\"; call it on a component" +
                                  componentHint(owner.asObject().get(), base.text, n.name, true));
            cls = &sceneObjectClass();
            self = static_cast<void*>(owner.asObject().get());
        } else {
            throw ScriptError(base.text + " is " + aTypeName(owner) + " and has no methods");
        }
        if (!cls) throw ScriptError(base.text + " has no reflected methods");
    }
    std::string error;
    const MethodInfo* m = cls->pickMethod(n.name, args, error);
    if (!m) throw ScriptError(error);
    // Can be tested only after the pick, because methods of one name may differ in being static.
    if (base.kind == Node::Kind::Name && !m->isStatic)
        throw ScriptError(base.name + "." + n.name + " is not static: call it on one " + base.name);
    // Only the call itself is wrapped. A Nowhere from the base or an argument gets through as it
    // is and lets `until` wait, while an exception from the method becomes a plain ScriptError,
    // which ends the wait.
    try {
        return m->invoke(self, args);
    } catch (const std::exception& e) {
        throw ScriptError(n.text + " threw: " + e.what());
    } catch (...) {
        throw ScriptError(n.text + " threw an unknown exception");
    }
}

Value readIndex(Context& cx, const Node& n) {
    const Node& base = *n.kids[0];
    const Value owner = evaluate(cx, base);
    const Value index = evaluate(cx, *n.kids[1]);
    // Comes before the test for none, so an index of the wrong type fails at once even while the
    // list is not there yet.
    if (index.type() != T::Int) throw ScriptError("an index is an integer; found " + aTypeName(index) + " in " + n.text);
    if (owner.isNone()) leadsNowhere(n, base.text + " is none");
    if (owner.type() != T::List) throw ScriptError(base.text + " is " + aTypeName(owner) + ", not a list");
    const ValueList& items = owner.asList();
    const std::int64_t i = index.asInt();
    // Outside the list the result is an empty value, not an error: with 3 items, [3] and [-1] both
    // give it. Writing through assignIndex is stricter and throws.
    return i >= 0 && i < static_cast<std::int64_t>(items.size()) ? items[static_cast<size_t>(i)] : Value();
}

// Follows the same steps as readMember but ends in a setter. Objects, components and records are
// written in place, while a vector is a value and has to be stored again as a whole.
void assignMember(Context& cx, const Node& n, const Value& value) {
    const Node& base = *n.kids[0];
    if (base.kind == Node::Kind::Name) return writeField(staticField(base.name, n), nullptr, n, value);
    const Value owner = evaluate(cx, base);
    if (owner.isNone()) leadsNowhere(n, base.text + " is none");
    switch (owner.type()) {
        case T::Object:
        case T::Component: {
            const auto t = targetOf(owner);
            if (!t) leadsNowhere(n, base.text + " is detached");
            // False means that no built-in applies to this target, and only then are the reflected
            // fields tried. A read-only built-in throws instead, so a field of the same name is
            // not written behind it.
            if (writeBuiltin(cx, n, *t, value)) return;
            if (t->component)
                if (const ClassInfo* cls = classOf(t->component))
                    if (const FieldInfo* f = cls->findField(n.name))
                        return writeField(*f, static_cast<void*>(t->component), n, value);
            break;
        }
        case T::Record: {
            const RecordPtr r = owner.asRecord();
            if (const FieldInfo* f = r.info ? r.info->findField(n.name) : nullptr)
                return writeField(*f, r.address, n, value);
            break;
        }
        default:
            if (const int i = vectorPart(owner, n.name); i >= 0) {
                if (!value.isNumber())
                    throw ScriptError("cannot set " + n.text + " to " + aTypeName(value) + ": it takes a number");
                // Setting .position.x to 5 on (1, 2, 3) builds (5, 2, 3) and assigns that to
                // .position, whose own setter then runs. The base's owner is evaluated a second
                // time on the way.
                return assign(cx, base, withPart(owner, i, static_cast<float>(value.asFloat())));
            }
            break;
    }
    noMember(base, owner, n.name);
}

void assignIndex(Context& cx, const Node& n, const Value& value) {
    const Node& base = *n.kids[0];
    const Value owner = evaluate(cx, base);
    const Value index = evaluate(cx, *n.kids[1]);
    if (index.type() != T::Int) throw ScriptError("an index is an integer; found " + aTypeName(index) + " in " + n.text);
    if (owner.isNone()) leadsNowhere(n, base.text + " is none");
    if (owner.type() != T::List) throw ScriptError(base.text + " is " + aTypeName(owner) + ", not a list");
    // Works on a copy of the list; the original changes only if the assignment at the end
    // succeeds.
    ValueList items = owner.asList();
    const std::int64_t i = index.asInt();
    // An index equal to the size is refused too: assigning replaces an item and does not make the
    // list longer.
    if (i < 0 || i >= static_cast<std::int64_t>(items.size()))
        throw ScriptError("cannot set " + n.text + ": " + base.text + " has " + std::to_string(items.size()) +
                          " items");
    items[static_cast<size_t>(i)] = value;
    // Stores the whole list through its own path, so a read-only list is refused there and nested
    // paths unwind one level at a time.
    assign(cx, base, Value(std::move(items)));
}

}  // namespace eng::console
