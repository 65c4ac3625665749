#include "widgets/PersistentCall.h"


#include "core/Log.h"
#include "core/Reflection.h"
#include "core/SceneObjectBind.h"

namespace eng {

void CallArgument::bind(ClassBuilder<CallArgument>& c) {
    c.field("type", &CallArgument::type);
    c.field("boolValue", &CallArgument::boolValue);
    c.field("intValue", &CallArgument::intValue);
    c.field("floatValue", &CallArgument::floatValue);
    c.field("stringValue", &CallArgument::stringValue);
    c.field("objectValue", &CallArgument::objectValue);
}

void PersistentCall::bind(ClassBuilder<PersistentCall>& c) {
    c.field("target", &PersistentCall::target);
    c.field("component", &PersistentCall::component);
    c.field("method", &PersistentCall::method);
    c.field("argument", &PersistentCall::argument);
}

namespace {

ValueList argumentsOf(const CallArgument& a, const Value& eventValue) {
    switch (a.type) {
        case CallArgumentType::None: return {};
        case CallArgumentType::Bool: return {Value(a.boolValue)};
        case CallArgumentType::Int: return {Value(a.intValue)};
        case CallArgumentType::Float: return {Value(a.floatValue)};
        case CallArgumentType::String: return {Value(a.stringValue)};
        case CallArgumentType::Object: return {Value(a.objectValue)};
        case CallArgumentType::Event: return {eventValue};
    }
    return {};
}

// The component of `call` that has the method: the named kind, or the first that has it.
Component* componentReceiver(const PersistentCall& call, SceneObject& target, std::string& error) {
    if (!call.component.empty()) {
        const ClassInfo* kind = reflection::findClass(call.component);
        if (!kind || !kind->isComponent) {
            error = "no component kind \"" + call.component + "\" is known";
            return nullptr;
        }
        Component* c = target.getComponent(*kind);
        if (!c) error = target.path() + " has no " + call.component;
        return c;
    }
    for (size_t i = 0; i < target.componentCount(); ++i) {
        Component* c = target.componentAt(i);
        if (c->classInfo() && !c->classInfo()->findMethods(call.method).empty()) return c;
    }
    error = "no component of " + target.path() + " has a method \"" + call.method + "\"";
    return nullptr;
}

// What `call` is made on: the named component kind, or the first component that has the method;
// the object itself when the kind is "SceneObject", or when no component has the method and the
// object's own table does. Sets `cls` to the receiver's class.
void* receiver(const PersistentCall& call, SceneObject& target, const ClassInfo*& cls, std::string& error) {
    const ClassInfo& own = sceneObjectClass();
    if (call.component == own.name) {
        cls = &own;
        if (own.findMethods(call.method).empty()) {
            error = "a scene object has no method \"" + call.method + "\"";
            return nullptr;
        }
        return &target;
    }
    Component* c = componentReceiver(call, target, error);
    if (c) {
        cls = c->classInfo();
        return c;
    }
    if (call.component.empty() && !own.findMethods(call.method).empty()) {
        error.clear();
        cls = &own;
        return &target;
    }
    return nullptr;
}

void reportOnce(const Component& owner, const char* event, size_t index, const std::string& message) {
    const std::string where = (owner.object() ? owner.object()->path() : std::string("?")) + ":" +
                              owner.kindName() + "." + event + "[" + std::to_string(index) + "]";
    const std::string line = where + ": " + message;
    log().once(LogLevel::Error, line);
}

}  // namespace

void invokeCalls(const std::vector<PersistentCall>& calls, const Component& owner, const char* event,
                 const Value& eventValue) {
    // A call may change the list (a scene load, a script): work on a copy.
    const std::vector<PersistentCall> copy = calls;
    for (size_t i = 0; i < copy.size(); ++i) {
        const PersistentCall& call = copy[i];
        SceneObject* target = call.target.get();
        if (!target) {
            reportOnce(owner, event, i, "the call to \"" + call.method + "\" has no target");
            continue;
        }
        std::string error;
        const ClassInfo* cls = nullptr;
        void* self = receiver(call, *target, cls, error);
        if (!self) {
            reportOnce(owner, event, i, error);
            continue;
        }
        try {
            reflection::call(*cls, self, call.method, argumentsOf(call.argument, eventValue));
        } catch (const std::exception& e) {
            reportOnce(owner, event, i, cls->name + "." + call.method + ": " + e.what());
        }
    }
}

}  // namespace eng
