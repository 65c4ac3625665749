#pragma once
// Persistent calls: what a button (or a slider, an input field) calls when it is used, set in
// scene files and called through reflection by name.
//
//   {"target": {"object": "/Canvasz/HUD"}, "component": "UISMain", "method": "yaoopin",
//    "argument": {"type": "Int", "intValue": 1}}
//
// The component is the kind name on the target object ("" calls the method on the first
// component of the object that has it, or on the object itself when none has it);
// "SceneObject" calls the object's own table (core/SceneObjectBind.h), so a button shows or
// hides a panel with "method": "setActive" and no component of its own. An argument of type None calls the method with no
// arguments; Event passes the widget's own value (a slider's value, an input field's text).
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Handle.h"
#include "core/SceneObject.h"

namespace eng {

enum class CallArgumentType { None, Bool, Int, Float, String, Object, Event };

struct CallArgument {
    CallArgumentType type = CallArgumentType::None;
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    Ref<SceneObject> objectValue;

    static void bind(ClassBuilder<CallArgument>& c);
};

struct PersistentCall {
    Ref<SceneObject> target;
    std::string component;
    std::string method;
    CallArgument argument;

    static void bind(ClassBuilder<PersistentCall>& c);
};

/// Calls each entry in order. A call that cannot be made (no target, no such component or
/// method, arguments that do not fit, a method that throws) is logged once, naming `owner`,
/// the event and the entry, and the remaining calls still run.
void invokeCalls(const std::vector<PersistentCall>& calls, const Component& owner, const char* event,
                 const Value& eventValue = Value());

}  // namespace eng
