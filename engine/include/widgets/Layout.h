#pragma once
// LayoutRect: where a widget sits inside its parent's rectangle.
//
// All layout is in canvas units: x to the right, y upwards, the origin at the lower left corner
// of the canvas. A rectangle is placed by
//   anchorMin, anchorMax   corners of the anchor box, as fractions of the parent rectangle
//   pivot                  the point of the rectangle (as fractions of its size) that is placed
//   anchoredPosition       offset of the pivot from its place inside the anchor box
//   size                   the rectangle's size beyond the anchor box's (its whole size when
//                          anchorMin == anchorMax)
// The formulas are in engine/ui/Layout.cpp. Objects without a LayoutRect take their parent's
// rectangle; the canvas object's rectangle is the whole canvas.
#include <array>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

namespace eng {

/// An axis-aligned rectangle: min is the lower left corner.
struct Rect2 {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class LayoutRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size{100.0f, 100.0f};
    Vec2 anchoredPosition{0.0f};

    /// The rectangle in canvas units (walks the parents up to the canvas).
    Rect2 rect() const;
    /// Corners in canvas units: lower left, upper left, upper right, lower right.
    std::array<Vec2, 4> worldCorners() const;
    /// The rectangle's own width and height.
    Vec2 rectSize() const { return rect().size; }

    static void bind(ClassBuilder<LayoutRect>& c);
};

namespace layout {
/// The rectangle of `r` inside a parent rectangle `parent`.
Rect2 place(const LayoutRect& r, const Rect2& parent);
/// The rectangle of `object` in canvas units: its LayoutRect placed in its parent's rectangle,
/// up to the nearest canvas (whose rectangle is the whole canvas). An object outside any canvas
/// measures from a canvas of the reference size.
Rect2 rectOf(const SceneObject& object);
}  // namespace layout

}  // namespace eng
