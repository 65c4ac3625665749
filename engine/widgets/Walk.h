#pragma once
// Walks the active objects of a canvas in draw order (parents before children, children in
// order), handing each object with its rectangle in canvas units.
#include "core/Reflection.h"
#include "core/SceneObject.h"
#include "widgets/Layout.h"

namespace eng::widgets {

/// The first live component of kind T on `o`, found by registered kind (pointer compares) rather
/// than by casting each component: the walks below visit every object of a canvas each frame.
template <class T>
T* componentOf(const SceneObject& o) {
    static const ClassInfo* kind = nullptr;
    if (!kind) kind = reflection::findClass(typeid(T));
    if (!kind) return o.getComponent<T>();
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.componentAt(i);
        if (c->isDestroyed()) continue;
        if (const ClassInfo* k = c->classInfo()) {
            if (k->isA(kind)) return static_cast<T*>(c);
        } else if (T* t = dynamic_cast<T*>(c)) {
            return t;
        }
    }
    return nullptr;
}

template <class F>
void walkObject(const SceneObject& o, const Rect2& parentRect, F& visit) {
    if (!o.activeSelf()) return;
    const LayoutRect* r = componentOf<LayoutRect>(o);
    const Rect2 rect = r ? layout::place(*r, parentRect) : parentRect;
    visit(o, rect);
    for (size_t i = 0; i < o.childCount(); ++i) walkObject(*o.child(i), rect, visit);
}

/// `canvasObject` must be active in the hierarchy; its rectangle is the whole canvas.
template <class F>
void walkCanvas(const SceneObject& canvasObject, const Rect2& canvasRect, F&& visit) {
    visit(canvasObject, canvasRect);
    for (size_t i = 0; i < canvasObject.childCount(); ++i) walkObject(*canvasObject.child(i), canvasRect, visit);
}

}  // namespace eng::widgets
