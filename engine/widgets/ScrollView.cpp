#include "widgets/ScrollView.h"

#include <cmath>

#include "core/SceneObject.h"
#include "core/Time.h"

namespace eng {

namespace {

// How far a content pulled `overstretch` beyond its bounds is shown beyond them, for a viewport
// of `view` units: close to the pull for small pulls, never more than `view` however far it goes.
//   shown = (1 - 1 / (|overstretch| * 0.55 / view + 1)) * view * sign(overstretch)
float rubberBand(float overstretch, float view) {
    if (view <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::fabs(overstretch) * 0.55f / view + 1.0f)) * view * (overstretch < 0 ? -1.0f : 1.0f);
}

float frameSeconds() {
    const float dt = time::unscaledDelta();
    return dt > 0.0f ? dt : 1.0f / 60.0f;
}

}  // namespace

void ScrollView::onStart() {
    rest_ = contentPosition();
    previous_ = rest_;
    started_ = true;
}

Vec2 ScrollView::contentPosition() const {
    const LayoutRect* c = content.get();
    return c ? c->anchoredPosition : Vec2(0.0f);
}

void ScrollView::setContentPosition(Vec2 p) {
    LayoutRect* c = content.get();
    if (!c) return;
    c->anchoredPosition = p;
    previous_ = p;  // a placement, not a movement: it adds no speed
}

Rect2 ScrollView::viewRect() const {
    if (const LayoutRect* v = viewport.get()) return v->rect();
    return layout::rectOf(*object());
}

Vec2 ScrollView::boundsCorrection(Vec2 position) const {
    const LayoutRect* c = content.get();
    if (!c) return Vec2(0.0f);
    Rect2 box = c->rect();
    box.min += position - c->anchoredPosition;  // the content's rectangle once it is at `position`
    const Rect2 view = viewRect();
    Vec2 out(0.0f);
    for (int a = 0; a < 2; ++a) {
        if (box.size[a] <= view.size[a] + 1e-4f) {
            out[a] = rest_[a] - position[a];  // a content smaller than the view stays at rest
        } else if (box.min[a] > view.min[a]) {
            out[a] = view.min[a] - box.min[a];
        } else if (box.max()[a] < view.max()[a]) {
            out[a] = view.max()[a] - box.max()[a];
        }
    }
    return out;
}

void ScrollView::onDragBegin(PointerEvent& e) {
    if (!content) return;
    if (!started_) onStart();
    dragging_ = true;
    // Measured from the press, so the content follows the finger exactly from where it went down.
    pointerStart_ = e.pressPosition;
    contentStart_ = contentPosition();
    previous_ = contentStart_;
    velocity_ = Vec2(0.0f);
}

void ScrollView::onDragMove(PointerEvent& e) {
    LayoutRect* c = content.get();
    if (!dragging_ || !c) return;
    Vec2 p = contentStart_ + (e.position - pointerStart_);
    if (!horizontal) p.x = contentStart_.x;
    if (!vertical) p.y = contentStart_.y;
    if (edgeRule != EdgeRule::Free) {
        const Vec2 fix = boundsCorrection(p);
        const Vec2 view = viewRect().size;
        for (int a = 0; a < 2; ++a) {
            if (fix[a] == 0.0f) continue;
            p[a] += fix[a];
            if (edgeRule == EdgeRule::Spring) p[a] -= rubberBand(fix[a], view[a]);
        }
    }
    velocity_ = (p - previous_) / frameSeconds();
    previous_ = p;
    c->anchoredPosition = p;
}

void ScrollView::onDragEnd(PointerEvent&) {
    dragging_ = false;
    if (!inertia) velocity_ = Vec2(0.0f);
}

void ScrollView::onDisabled() {
    if (!dragging_) return;
    PointerEvent e;
    e.pointerId = -1;  // no pointer: the widget went away under it
    onDragEnd(e);
}

void ScrollView::onFrame() {
    LayoutRect* c = content.get();
    if (dragging_ || !c || !started_) return;
    const float dt = frameSeconds();
    Vec2 p = c->anchoredPosition;
    const Vec2 fix = edgeRule == EdgeRule::Free ? Vec2(0.0f) : boundsCorrection(p);
    for (int a = 0; a < 2; ++a) {
        if (fix[a] != 0.0f) {
            // Out of bounds: back in, at once when clamped; when elastic along an exponential
            // whose time constant is a quarter of `elasticity`, so it is back (within 2%) in
            // `elasticity` seconds; the last half unit snaps.
            velocity_[a] = 0.0f;
            float step = fix[a];
            if (edgeRule == EdgeRule::Spring && elasticity > 0.0f)
                step *= 1.0f - std::exp(-dt * 4.0f / elasticity);
            if (std::fabs(fix[a] - step) < 0.5f) step = fix[a];
            p[a] += step;
        } else if (inertia && velocity_[a] != 0.0f) {
            p[a] += velocity_[a] * dt;
            velocity_[a] *= std::pow(decelerationRate, dt);
            if (std::fabs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
        }
    }
    if (p != c->anchoredPosition) {
        c->anchoredPosition = p;
        previous_ = p;
    }
}

void ScrollView::bind(ClassBuilder<ScrollView>& c) {
    c.field("content", &ScrollView::content);
    c.field("viewport", &ScrollView::viewport);
    c.field("edgeRule", &ScrollView::edgeRule);
    c.field("elasticity", &ScrollView::elasticity);
    c.field("inertia", &ScrollView::inertia);
    c.field("decelerationRate", &ScrollView::decelerationRate);
    c.field("horizontal", &ScrollView::horizontal);
    c.field("vertical", &ScrollView::vertical);
    c.method("setContentPosition", &ScrollView::setContentPosition);
}

}  // namespace eng
