/*
 * Describes SceneObject to the reflection registry, giving its properties and methods names by
 * which they can be reached at run time. sceneObjectClass builds the description on its first call
 * and returns the same ClassInfo afterwards.
 */
#include "core/SceneObjectBind.h"

#include "core/Bind.h"
#include "core/SceneObject.h"

namespace eng {

namespace {

void bindSceneObject(ClassBuilder<SceneObject>& c) {
    c.property("name", &SceneObject::name, &SceneObject::setName);
    c.property("tag", &SceneObject::tag, &SceneObject::setTag);
    c.property("layer", &SceneObject::layer, &SceneObject::setLayer);
    // Reads the object's own flag, which can be true while a parent is switched off;
    // activeInHierarchy takes the parents into account.
    c.property("active", &SceneObject::activeSelf, &SceneObject::setActive);
    c.computed("activeInHierarchy", [](const SceneObject& o) { return o.activeInHierarchy(); });
    c.property("position", &SceneObject::position, &SceneObject::setPosition);
    c.property("localPosition", &SceneObject::localPosition, &SceneObject::setLocalPosition);
    // Goes by Euler angles in degrees, not by the quaternion; localRotation and the two rotation
    // methods below do the same.
    c.property("rotation", &SceneObject::euler, &SceneObject::setEuler);
    c.property("localRotation", &SceneObject::localEuler, &SceneObject::setLocalEuler);
    c.property("localScale", &SceneObject::localScale, &SceneObject::setLocalScale);
    c.computed("forward", [](const SceneObject& o) { return o.forward(); });
    c.computed("parent", [](const SceneObject& o) { return Ref<SceneObject>(o.parent()); });
    c.computed("childCount", [](const SceneObject& o) { return static_cast<std::int64_t>(o.childCount()); });

    c.method("setActive", &SceneObject::setActive);
    c.method("setName", &SceneObject::setName);
    c.method("setTag", &SceneObject::setTag);
    c.method("setLayer", &SceneObject::setLayer);
    c.method("setPosition", &SceneObject::setPosition);
    c.method("setLocalPosition", &SceneObject::setLocalPosition);
    c.method("setRotation", &SceneObject::setEuler);
    c.method("setLocalRotation", &SceneObject::setLocalEuler);
    c.method("setLocalScale", &SceneObject::setLocalScale);
}

}  // namespace

const ClassInfo& sceneObjectClass() {
    static const ClassInfo& info = []() -> const ClassInfo& {
        ClassInfo& i = reflection::addClass("SceneObject", typeid(SceneObject));
        // addClass returns the existing entry if the name is taken, so one already filled is left
        // alone instead of getting its members twice.
        if (i.fields.empty() && i.methods.empty()) {
            ClassBuilder<SceneObject> b(i);
            bindSceneObject(b);
        }
        return i;
    }();
    return info;
}

}  // namespace eng
