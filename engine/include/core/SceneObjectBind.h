#pragma once
// The scene object's own bind table: what scripts, button calls and the console reach on an
// object itself, with no component in between.
//
//   {"target": {"object": "/Canvas/Shop"}, "component": "SceneObject", "method": "setActive",
//    "argument": {"type": "Bool", "boolValue": false}}      // a button hides a panel
//   set /Canvas/Shop.active false                            // the console, same table
//
// Fields: name, tag, layer, active, activeInHierarchy, position, localPosition, rotation and
// localRotation (Euler degrees), localScale, forward, parent, childCount. Methods: setActive,
// setName, setTag, setLayer, setPosition, setLocalPosition, setRotation, setLocalRotation,
// setLocalScale.
#include "core/Reflection.h"

namespace eng {

/// The table, registered as "SceneObject" on first use (the scene manager asks for it when it
/// is made, before any loader thread reads the registry).
const ClassInfo& sceneObjectClass();

}  // namespace eng
