#pragma once
// Widget: the base of everything the pointer can reach on a canvas.
//
// The ui module sends pointer events to the topmost widget under the pointer that is a raycast
// target; from there each kind of event goes to the nearest widget on that object or above it
// that takes it (a label on a button lets the click through to the button, a thumb inside a
// scroll view lets the drag through to the scroll view). Derived widgets override the hooks they
// answer and say so through takesPress() / takesDrag().
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

namespace eng {

/// One pointer event, in canvas units (x right, y up, origin at the canvas's lower left corner)
/// of the canvas that holds the widget receiving it.
struct PointerEvent {
    int pointerId = 0;
    Vec2 position{0.0f};       // where the pointer is now
    Vec2 delta{0.0f};          // movement since the previous event of this pointer
    Vec2 pressPosition{0.0f};  // where the pointer went down
    bool dragging = false;     // a drag of this pointer has begun
};

class Widget : public Component {
public:
    /// Whether the pointer can hit this widget (a hit then goes to whoever takes the event).
    bool raycastTarget = true;

    /// Pointer down, up and click (a release over the widget that was pressed, without a drag).
    virtual void onPointerDown(PointerEvent&) {}
    virtual void onPointerUp(PointerEvent&) {}
    virtual void onPointerClick(PointerEvent&) {}
    /// A drag begins once the pressed pointer has moved beyond the drag threshold; every
    /// further movement is a drag move, and the release ends it.
    virtual void onDragBegin(PointerEvent&) {}
    virtual void onDragMove(PointerEvent&) {}
    virtual void onDragEnd(PointerEvent&) {}
    /// A pointer that is not held came over this widget or left it (widgets that take presses).
    virtual void onPointerEnter(PointerEvent&) {}
    virtual void onPointerExit(PointerEvent&) {}

    /// True for widgets that answer down, up and click.
    virtual bool takesPress() const { return false; }
    /// True for widgets that answer drags.
    virtual bool takesDrag() const { return false; }

    static void bind(ClassBuilder<Widget>& c);
};

}  // namespace eng
