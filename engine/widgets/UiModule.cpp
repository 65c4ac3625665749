/*
 * Turns queued pointer input into calls of widget hooks. onInput drains the queue through
 * processInput, and handle runs each input against a record kept per pointer id, which holds the
 * position, the press point and the widgets chosen at the press. A press picks those widgets by
 * hitTest and then by a climb through the parents; later moves and the release go to the same
 * widgets, wherever the pointer is by then. eventFor converts positions to the target's canvas
 * units just before a hook is called.
 */
#include "widgets/UiModule.h"

#include <algorithm>

#include "Walk.h"
#include "core/SceneObject.h"
#include "widgets/Canvas.h"
#include "widgets/UiView.h"

namespace eng {

namespace {
bool live(const Widget* w) { return w && !w->isDestroyed() && w->isActiveAndEnabled(); }

// Climbs from `object` through its parents and returns the first live widget that accepts, so a
// press on a child can reach the widget above it. Null when no object up to the root has one.
template <class Pred>
Widget* handlerFor(SceneObject* object, Pred takes) {
    for (SceneObject* o = object; o; o = o->parent())
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (auto* w = dynamic_cast<Widget*>(o->componentAt(i)); live(w) && takes(*w)) return w;
    return nullptr;
}
}  // namespace

Widget* pressHandlerFor(SceneObject* object) {
    return handlerFor(object, [](const Widget& w) { return w.takesPress(); });
}
Widget* dragHandlerFor(SceneObject* object) {
    return handlerFor(object, [](const Widget& w) { return w.takesDrag(); });
}

UiModule::UiModule(World& world) : world_(world) {
    world_.addModule(this);
}

UiModule::~UiModule() {
    world_.removeModule(this);
}

void UiModule::queuePointer(const PointerInput& input) { queue_.push_back(input); }

Vec2 UiModule::pointerPosition(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? Vec2(0.0f) : it->second.position;
}

bool UiModule::pointerHeld(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.held;
}

// Canvases are tried from last to first. Within one the walk goes in draw order, so each later
// match overwrites `top` and the widget drawn last wins. A canvas without a match lets the point
// through to the one before it.
Widget* UiModule::hitTest(Vec2 screen) const {
    auto all = ui::canvases(world_);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const Canvas& canvas = **it;
        const Vec2 p = canvas.fromScreen(screen);
        Widget* top = nullptr;
        ui::walkCanvas(*canvas.object(), canvas.rect(), [&](const SceneObject& o, const Rect2& r) {
            if (!r.contains(p)) return;
            for (size_t i = 0; i < o.componentCount(); ++i)
                if (auto* w = dynamic_cast<Widget*>(o.componentAt(i)); w && w->raycastTarget && live(w)) top = w;
        });
        if (top) return top;
    }
    return nullptr;
}

PointerEvent UiModule::eventFor(const Pointer& p, Widget* target, Vec2 delta) const {
    PointerEvent e;
    e.dragging = p.dragging;
    const Canvas* c = target && target->object() ? canvasOf(*target->object()) : nullptr;
    if (!c) {
        e.position = p.position;
        e.pressPosition = p.pressPosition;
        e.delta = delta;
        return e;
    }
    const float k = c->scale();
    e.position = c->fromScreen(p.position);
    e.pressPosition = c->fromScreen(p.pressPosition);
    // Screen y and canvas y run in opposite directions: at scale 2 a screen delta of (10, 6)
    // becomes (5, -3).
    e.delta = Vec2(delta.x / k, -delta.y / k);
    return e;
}

void UiModule::processInput() {
    // Handlers may queue more input (a script, a test): take the queue first.
    std::vector<PointerInput> batch;
    batch.swap(queue_);
    for (const PointerInput& in : batch) handle(in);
}

void UiModule::handle(const PointerInput& in) {
    Pointer& p = pointers_[in.pointerId];
    auto send = [&](Widget* w, const char* hook, Vec2 delta, void (Widget::*fn)(PointerEvent&)) {
        // Asked at each send, because an earlier hook of the same input may have destroyed or
        // disabled the widget.
        if (!live(w)) return;
        PointerEvent e = eventFor(p, w, delta);
        e.pointerId = in.pointerId;
        world_.guarded(w, hook, [&] { (w->*fn)(e); });
    };

    const Vec2 delta = in.screen - p.position;
    p.position = in.screen;

    switch (in.kind) {
        case PointerInput::Kind::Down: {
            // A second press without a release ends the first one. p.position already equals
            // in.screen, so the inner Up sees a zero delta and sends no last onDragMove before
            // onDragEnd.
            if (p.held) handle(PointerInput{PointerInput::Kind::Up, in.screen, in.pointerId});
            p.held = true;
            p.dragging = false;
            p.pressPosition = in.screen;
            Widget* hit = hitTest(in.screen);
            p.pressTarget = hit ? pressHandlerFor(hit->object()) : nullptr;
            p.dragTarget = hit ? dragHandlerFor(hit->object()) : nullptr;
            send(p.pressTarget.get(), "onPointerDown", Vec2(0.0f), &Widget::onPointerDown);
            break;
        }
        case PointerInput::Kind::Move: {
            if (!p.held) break;
            Widget* d = p.dragTarget.get();
            // Measured in screen units from the press point, not from the last move: with a
            // threshold of 10, a press at (0, 0) starts to drag at (6, 8). That same input then
            // sends both onDragBegin and onDragMove.
            if (!p.dragging && live(d) && glm::length(p.position - p.pressPosition) >= dragThreshold) {
                p.dragging = true;
                send(d, "onDragBegin", delta, &Widget::onDragBegin);
            }
            if (p.dragging && !live(d)) {
                // The dragged widget went away (its own onDisabled ends what it was doing): the
                // rest of this press drags nothing.
                p.dragging = false;
                p.dragTarget.reset();
                p.pressTarget.reset();
            }
            if (p.dragging) send(d, "onDragMove", delta, &Widget::onDragMove);
            break;
        }
        case PointerInput::Kind::Up: {
            if (!p.held) break;
            // A release can arrive at a new position without a Move before it, so the drag is
            // brought there before it ends.
            if (p.dragging && delta != Vec2(0.0f)) send(p.dragTarget.get(), "onDragMove", delta, &Widget::onDragMove);
            if (p.dragging) send(p.dragTarget.get(), "onDragEnd", Vec2(0.0f), &Widget::onDragEnd);
            Widget* press = p.pressTarget.get();
            send(press, "onPointerUp", Vec2(0.0f), &Widget::onPointerUp);
            // A press that turned into a drag gives no click. Otherwise the release must lead to
            // the same press handler, though it may hit another child of it.
            if (!p.dragging && live(press)) {
                Widget* hit = hitTest(in.screen);
                if (hit && pressHandlerFor(hit->object()) == press)
                    send(press, "onPointerClick", Vec2(0.0f), &Widget::onPointerClick);
            }
            p.held = false;
            p.dragging = false;
            p.pressTarget.reset();
            p.dragTarget.reset();
            break;
        }
    }
}

void UiModule::onInput() { processInput(); }

}  // namespace eng
