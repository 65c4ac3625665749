/*
 * Routes queued pointer input to widget hooks, passes typed text to the focused input field and
 * tells click listeners about buttons. onInput drains the queue through processInput, which drops
 * presses made before a scene load, and handle drives the press, hover, drag and click state kept
 * per pointer id. Targets come from hitTest, which searches a grid of widget rectangles per
 * canvas. buildIndex makes that grid at most once a frame unless a hook that may change the layout
 * has marked it invalid in between.
 */
#include "widgets/WidgetsModule.h"

#include <algorithm>
#include <limits>

#include "Walk.h"
#include "core/Reflection.h"
#include "core/SceneObject.h"
#include "widgets/Canvas.h"
#include "widgets/InputField.h"
#include "widgets/WidgetsView.h"

namespace eng {

namespace {
bool live(const Widget* w) { return w && !w->isDestroyed() && w->isRunning(); }

// The component as a widget, by its registered kind where it has one (a pointer walk up the kinds,
// much cheaper than a dynamic_cast that fails), else by a cast.
Widget* asWidget(Component* c, const ClassInfo* widgetKind) {
    if (const ClassInfo* k = c->classInfo(); k && widgetKind) return k->isA(widgetKind) ? static_cast<Widget*>(c) : nullptr;
    return dynamic_cast<Widget*>(c);
}

// Climbs from `object` through its parents to the first live widget that accepts, so the widget
// that was hit need not be the one that handles the input. It reads the components directly and
// not the index, so it sees changes made since the index was built.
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

WidgetsModule::WidgetsModule(World& world) : world_(world) {
    world_.addModule(this);
}

// The world must still be alive here, since the module takes itself out of it.
WidgetsModule::~WidgetsModule() {
    world_.removeModule(this);
}

// Each input is stamped with the world's clear count at queueing time, so processInput can tell
// whether the scene was cleared between the input and its handling.
void WidgetsModule::queuePointer(const PointerInput& input) { queue_.emplace_back(input, world_.clears()); }

// A pointer that has sent nothing yet has no record and reads as (0, 0).
Vec2 WidgetsModule::pointerPosition(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? Vec2(0.0f) : it->second.position;
}

bool WidgetsModule::pointerHeld(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.held;
}

// Collects each canvas's live raycast targets in draw order and sorts them into a uniform grid
// over their common bounds. A target is listed in each cell its rectangle touches, so hitTest
// needs to look at one cell per canvas. The lists of all cells lie end to end in cellTargets, and
// cellStart tells where each begins.
void WidgetsModule::buildIndex() const {
    // Reuse the vectors' storage from one build to the next: the index is rebuilt every frame.
    const std::vector<Canvas*> all = widgets::canvases(world_);
    index_.resize(all.size());
    constexpr int kCells = kGridCells * kGridCells;
    const ClassInfo* widgetKind = reflection::findClass(typeid(Widget));
    for (size_t k = 0; k < all.size(); ++k) {
        CanvasIndex& ci = index_[k];
        ci.canvas = all[k];
        ci.targets.clear();
        // Starts inside out, so the first target's rectangle sets both corners.
        Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        widgets::walkCanvas(*ci.canvas->object(), ci.canvas->rect(), [&](const SceneObject& o, const Rect2& r) {
            for (size_t i = 0; i < o.componentCount(); ++i)
                if (Widget* w = asWidget(o.componentAt(i), widgetKind); w && w->raycastTarget && live(w)) {
                    ci.targets.emplace_back(r, w);
                    lo = glm::min(lo, r.min);
                    hi = glm::max(hi, r.max());
                }
        });
        // One entry more than there are cells, so the end of cell c can be read as cellStart[c +
        // 1] for the last cell too. It is filled even for a canvas without targets, which keeps
        // nothing from the previous build.
        ci.cellStart.assign(kCells + 1, 0);
        ci.cellTargets.clear();
        if (ci.targets.empty()) continue;
        ci.origin = lo;
        // The lower limit keeps the divisions by cellSize valid when the targets have no extent
        // along an axis.
        ci.cellSize = glm::max((hi - lo) / static_cast<float>(kGridCells), Vec2(1e-3f));
        auto cellOf = [&](Vec2 p) {
            // A corner on the far edge of the bounds works out to index kGridCells, one too many,
            // and is clamped into the last cell.
            return glm::clamp(glm::ivec2(glm::floor((p - ci.origin) / ci.cellSize)), glm::ivec2(0), glm::ivec2(kGridCells - 1));
        };
        // Two passes over each target's block of cells: count each cell's targets, then place
        // them in draw order.
        spanScratch_.resize(ci.targets.size());
        for (size_t t = 0; t < ci.targets.size(); ++t) {
            const Rect2& r = ci.targets[t].first;
            const glm::ivec2 a = cellOf(r.min), b = cellOf(r.max());
            spanScratch_[t] = {a, b};
            for (int y = a.y; y <= b.y; ++y)
                for (int x = a.x; x <= b.x; ++x) ++ci.cellStart[static_cast<size_t>(y * kGridCells + x) + 1];
        }
        // Running sums turn counts into starts. Counts of 2, 0 and 3 are stored one place up as 0,
        // 2, 0, 3 and become 0, 2, 2, 5: the first cell owns entries 0 and 1, the second none, the
        // third 2 to 4.
        for (int c = 0; c < kCells; ++c) ci.cellStart[c + 1] += ci.cellStart[c];
        ci.cellTargets.resize(ci.cellStart[kCells]);
        std::vector<std::uint32_t>& fill = fillScratch_;
        // A separate write position per cell, because advancing cellStart itself would lose the
        // starts that hitTest reads.
        fill.assign(ci.cellStart.begin(), ci.cellStart.end() - 1);
        // Targets are placed by rising index, which is draw order, and hitTest relies on that
        // order within a cell.
        for (std::uint32_t t = 0; t < ci.targets.size(); ++t) {
            const auto [a, b] = spanScratch_[t];
            for (int y = a.y; y <= b.y; ++y)
                for (int x = a.x; x <= b.x; ++x) ci.cellTargets[fill[static_cast<size_t>(y * kGridCells + x)]++] = t;
        }
    }
    indexValid_ = true;
    indexFrame_ = world_.frameIndex();
}

// The first field in tree order that is both focused and interactable. Null makes typing, erasing
// and ending an edit do nothing.
InputField* WidgetsModule::focusedField() const {
    for (size_t i = 0; i < world_.rootCount(); ++i)
        for (InputField* f : world_.rootAt(i)->getComponentsInTree<InputField>(false))
            if (f->focused && f->interactable) return f;
    return nullptr;
}

void WidgetsModule::typeText(const std::string& utf8) {
    // Goes through setText, so the character limit, the caret and the change calls work as for any
    // other change.
    if (InputField* f = focusedField()) f->setText(f->text + utf8);
}

void WidgetsModule::eraseText() {
    InputField* f = focusedField();
    if (!f || f->text.empty()) return;
    // The whole last character: back over its continuation bytes.
    size_t end = f->text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(f->text[end]) & 0xC0) == 0x80) --end;
    // `end` is now the first byte of the last character. For "aé", three bytes, it starts at 2,
    // steps back over one continuation byte to 1, and "a" remains.
    f->setText(f->text.substr(0, end));
}

void WidgetsModule::endTextEdit() {
    if (InputField* f = focusedField()) f->endEdit();
}

// Returns the topmost live raycast target under a screen point, or null. Canvases are tried from
// last to first, and one without a match lets the point through to the one before it.
Widget* WidgetsModule::hitTest(Vec2 screen) const {
    if (!indexValid_ || indexFrame_ != world_.frameIndex()) buildIndex();
    for (auto it = index_.rbegin(); it != index_.rend(); ++it) {
        const CanvasIndex& ci = *it;
        // The index may be older than the latest changes of this frame, so the canvas's state is
        // asked again.
        if (ci.targets.empty() || ci.canvas->isDestroyed() || !ci.canvas->isRunning()) continue;
        const Vec2 p = ci.canvas->fromScreen(screen);
        const Vec2 c = glm::floor((p - ci.origin) / ci.cellSize);
        // Tested as floats before the conversion to integers, so a point left of or below the
        // origin is still seen as negative and skips the canvas.
        if (c.x < 0 || c.y < 0 || c.x >= kGridCells || c.y >= kGridCells) {
            // Only a point on the far edge of the bounds lands here (the grid covers them all).
            if (p.x < ci.origin.x || p.y < ci.origin.y) continue;
        }
        // A point past the far side is also put into the last cell; the rectangle test below turns
        // it down.
        const glm::ivec2 cell = glm::clamp(glm::ivec2(c), glm::ivec2(0), glm::ivec2(kGridCells - 1));
        const size_t at = static_cast<size_t>(cell.y * kGridCells + cell.x);
        // Later in draw order is on top.
        for (std::uint32_t k = ci.cellStart[at + 1]; k-- > ci.cellStart[at];) {
            const auto& [rect, w] = ci.targets[ci.cellTargets[k]];
            // Sharing a cell does not mean lying under the point, so the rectangle decides.
            // Liveness and raycastTarget are read again because they may have changed since the
            // build.
            if (rect.contains(p) && live(w) && w->raycastTarget) return w;
        }
    }
    return nullptr;
}

PointerEvent WidgetsModule::eventFor(const Pointer& p, Widget* target, Vec2 delta) const {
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
    // Lengths are divided by the canvas scale and y is flipped: at scale 0.5 a screen delta of (3,
    // 4) becomes (6, -8). The positions above get their conversion from fromScreen.
    e.delta = Vec2(delta.x / k, -delta.y / k);
    return e;
}

void WidgetsModule::processInput() {
    // Handlers may queue more input (a script, a test): take the queue first.
    std::vector<std::pair<PointerInput, std::uint64_t>> batch;
    batch.swap(queue_);
    for (const auto& [in, clears] : batch) {
        if (observer_) observer_(in);  // a recording keeps what was given, dropped or not
        if (in.kind == PointerInput::Kind::Down && clears != world_.clears()) {
            // Made on the scene the load took away: this press, its drags and its release
            // reach nothing. A press the pointer held before ends first, as any new press ends it.
            Pointer& p = pointers_[in.pointerId];
            // The old press gets its normal ending before the pointer is marked stale; afterwards
            // its Up would be swallowed below.
            if (p.held) handle(PointerInput{PointerInput::Kind::Up, in.screen, in.pointerId});
            p.position = in.screen;
            p.stale = true;
            continue;
        }
        Pointer& p = pointers_[in.pointerId];
        // While stale, moves and the release just update the position, so pointerPosition stays
        // right and the next delta does not jump. The release ends this state, and so does a new
        // press made on the current scene, which is then handled normally.
        if (p.stale) {
            if (in.kind == PointerInput::Kind::Down) {
                p.stale = false;
            } else {
                p.position = in.screen;
                if (in.kind == PointerInput::Kind::Up) p.stale = false;
                continue;
            }
        }
        handle(in);
    }
}

// Advances one pointer's state by one input. The press fixes the press and drag targets until the
// release, so a drag goes on after the pointer has left the widget.
void WidgetsModule::handle(const PointerInput& in) {
    Pointer& p = pointers_[in.pointerId];
    auto send = [&](Widget* w, const char* hook, Vec2 delta, void (Widget::*fn)(PointerEvent&), bool mayLayOut = true) {
        if (!live(w)) return;
        PointerEvent e = eventFor(p, w, delta);
        e.pointerId = in.pointerId;
        world_.guarded(w, hook, [&] { (w->*fn)(e); });
        // The next hitTest then rebuilds the index, even within the same frame. Hover hooks pass
        // false for `mayLayOut`, which spares a rebuild each time the pointer crosses a widget.
        if (mayLayOut) indexValid_ = false;  // the hook may have moved, shown or hidden widgets
    };

    const Vec2 delta = in.screen - p.position;
    p.position = in.screen;

    switch (in.kind) {
        case PointerInput::Kind::Down: {
            // A press while already held first releases the old one. The position was updated
            // above, so the inner Up has a zero delta and sends onDragEnd without a last
            // onDragMove.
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
            if (!p.held) {
                Widget* hit = hitTest(in.screen);
                Widget* over = hit ? pressHandlerFor(hit->object()) : nullptr;
                // Hooks are sent on a change of widget and not on each move: the old one gets its
                // exit before the new one gets its enter. Either may be null, which send ignores.
                // Hover is left alone while the pointer is held.
                if (over != p.hovered.get()) {
                    send(p.hovered.get(), "onPointerExit", Vec2(0.0f), &Widget::onPointerExit, false);
                    p.hovered = over;
                    send(over, "onPointerEnter", Vec2(0.0f), &Widget::onPointerEnter, false);
                }
                break;
            }
            Widget* d = p.dragTarget.get();
            // The distance runs from the press point in screen units, so slow movement adds up:
            // with a threshold of 5, moves to (2, 0) and then (3, 4) start the drag at the second.
            // That input sends onDragBegin and then onDragMove.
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
            // The release may bring a new position of its own, so the drag follows to that point
            // before it ends.
            if (p.dragging && delta != Vec2(0.0f)) send(p.dragTarget.get(), "onDragMove", delta, &Widget::onDragMove);
            if (p.dragging) send(p.dragTarget.get(), "onDragEnd", Vec2(0.0f), &Widget::onDragEnd);
            Widget* press = p.pressTarget.get();
            // Whether the release is over the pressed widget is decided before its up hook runs.
            Widget* hit = !p.dragging && live(press) ? hitTest(in.screen) : nullptr;
            // The handler is compared and not the hit widget, so a release over another child of
            // the pressed widget still clicks.
            const bool clicks = hit && pressHandlerFor(hit->object()) == press;
            send(press, "onPointerUp", Vec2(0.0f), &Widget::onPointerUp);
            if (clicks) send(press, "onPointerClick", Vec2(0.0f), &Widget::onPointerClick);
            // Cleared after the hooks, so the release events still carry the right `dragging`
            // value and find their targets.
            p.held = false;
            p.dragging = false;
            p.pressTarget.reset();
            p.dragTarget.reset();
            break;
        }
    }
}

void WidgetsModule::onInput() { processInput(); }

}  // namespace eng

namespace eng {

// The id returned is the one stored with the listener, and the counter then moves on, so ids are
// not reused after a removal.
int WidgetsModule::addClickListener(std::function<void(Button&)> listener) {
    clickListeners_.emplace_back(nextClickListener_, std::move(listener));
    return nextClickListener_++;
}

// An id that is not in the list removes nothing.
void WidgetsModule::removeClickListener(int id) {
    std::erase_if(clickListeners_, [id](const auto& l) { return l.first == id; });
}

// Called by Button::click after the button's own calls. Because of the copy, a listener removed
// during the loop still gets this click, and one added during it waits for the next.
void WidgetsModule::notifyClick(Button& button) {
    // A copy: a listener may add or remove listeners.
    const auto listeners = clickListeners_;
    for (const auto& [id, listener] : listeners) listener(button);
}

}  // namespace eng
