// Rectangle layout.
//
// With the parent rectangle P (lower left corner P.min, size P.size), per axis:
//
//   anchor box     A0 = P.min + anchorMin * P.size          A1 = P.min + anchorMax * P.size
//   size           S  = (A1 - A0) + size
//   pivot point    Q  = A0 + pivot * (A1 - A0) + anchoredPosition
//   rectangle      min = Q - pivot * S                      max = min + S
//
// So with equal anchors a rectangle of `size` has its pivot `anchoredPosition` away from the
// anchor point, and with anchors at the parent's corners (0,0)-(1,1) and size 0 it fills the
// parent. Rotation and scale of the objects play no part in widget layout.
#include "widgets/Layout.h"

#include "core/SceneObject.h"
#include "core/Settings.h"
#include "widgets/Canvas.h"

namespace eng {

namespace layout {

Rect2 place(const LayoutRect& r, const Rect2& parent) {
    const Vec2 a0 = parent.min + r.anchorMin * parent.size;
    const Vec2 a1 = parent.min + r.anchorMax * parent.size;
    const Vec2 size = (a1 - a0) + r.size;
    const Vec2 pivotPoint = a0 + r.pivot * (a1 - a0) + r.anchoredPosition;
    return Rect2{pivotPoint - r.pivot * size, size};
}

Rect2 rectOf(const SceneObject& object) {
    if (const Canvas* c = object.getComponent<Canvas>()) return c->rect();
    const Rect2 parent = object.parent() ? rectOf(*object.parent()) : Rect2{Vec2(0.0f), Vec2(float(tunable::kReferenceWidth), float(tunable::kReferenceHeight))};
    if (const LayoutRect* r = object.getComponent<LayoutRect>()) return place(*r, parent);
    return parent;
}

}  // namespace layout

Rect2 LayoutRect::rect() const { return object() ? layout::rectOf(*object()) : Rect2{}; }

std::array<Vec2, 4> LayoutRect::worldCorners() const {
    const Rect2 r = rect();
    return {r.min, Vec2(r.min.x, r.max().y), r.max(), Vec2(r.max().x, r.min.y)};
}

void LayoutRect::bind(ClassBuilder<LayoutRect>& c) {
    c.field("anchorMin", &LayoutRect::anchorMin);
    c.field("anchorMax", &LayoutRect::anchorMax);
    c.field("pivot", &LayoutRect::pivot);
    c.field("size", &LayoutRect::size);
    c.field("anchoredPosition", &LayoutRect::anchoredPosition);
}

}  // namespace eng
