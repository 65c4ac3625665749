#pragma once
// ScrollView: a content rectangle moved by dragging inside a viewport.
//
// Drags move the content by the pointer's movement since the press. Where the content would leave
// its bounds (a content larger than the viewport must cover it; a smaller one stays at its rest
// position, the place it had at start), the edge rule decides:
//   Free     the content goes anywhere
//   Spring   beyond the bounds it follows the pointer less and less (a rubber band), and
//            after release it springs back within `elasticity` seconds
//   Stop     it never leaves its bounds
// With inertia the content keeps its release speed and slows down by decelerationRate a second.
//
// Derived widgets override the drag hooks and call the base first; they move the content with
// setContentPosition, which keeps the drag state (speed, last position) consistent.
#include "widgets/Layout.h"
#include "widgets/Widget.h"

namespace eng {

enum class EdgeRule { Free, Spring, Stop };

class ScrollView : public Widget {
public:
    Ref<LayoutRect> content;
    /// The rectangle the content is bounded by; the scroll view's own when empty.
    Ref<LayoutRect> viewport;
    EdgeRule edgeRule = EdgeRule::Spring;
    float elasticity = 0.1f;
    bool inertia = false;
    float decelerationRate = 0.135f;
    bool horizontal = true;
    bool vertical = true;

    void onStart() override;
    void onFrame() override;
    /// A drag in progress ends (through onDragEnd) when the scroll view is switched off.
    void onDisabled() override;
    void onDragBegin(PointerEvent& e) override;
    void onDragMove(PointerEvent& e) override;
    void onDragEnd(PointerEvent& e) override;
    bool takesDrag() const override { return true; }

    /// The content's anchored position.
    Vec2 contentPosition() const;
    /// Moves the content to `anchoredPosition` without counting the move as drag speed.
    void setContentPosition(Vec2 anchoredPosition);
    /// The content's anchored position at rest (taken at start).
    Vec2 restPosition() const { return rest_; }
    /// The content's offset from its rest position.
    Vec2 contentOffset() const { return contentPosition() - rest_; }
    bool isDragging() const { return dragging_; }
    Vec2 velocity() const { return velocity_; }

    static void bind(ClassBuilder<ScrollView>& c);

private:
    /// The move that would bring the content at `position` back within its bounds.
    Vec2 boundsCorrection(Vec2 position) const;
    Rect2 viewRect() const;

    Vec2 rest_{0.0f};
    Vec2 pointerStart_{0.0f};
    Vec2 contentStart_{0.0f};
    Vec2 previous_{0.0f};
    Vec2 velocity_{0.0f};
    bool dragging_ = false;
    bool started_ = false;
};

}  // namespace eng
