#pragma once
// Walks the active objects of a canvas in draw order (parents before children, children in
// order), handing each object with its rectangle in canvas units.
#include "core/SceneObject.h"
#include "widgets/Layout.h"

namespace eng::ui {

template <class F>
void walkObject(const SceneObject& o, const Rect2& parentRect, F& visit) {
    if (!o.activeSelf()) return;
    const LayoutRect* r = o.getComponent<LayoutRect>();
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

}  // namespace eng::ui
