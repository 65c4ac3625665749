#pragma once
// WidgetsModule: the widget toolkit's part of the frame. Pointer input (mouse, touches, scripts) is
// queued in screen pixels and handled in the input phase of the next frame (beginFrame): each
// event goes to the topmost raycast-target widget under the pointer, then to whoever on that
// object or above takes it (see Widget.h). Several pointers (fingers) are tracked apart, so both
// joysticks can be held at once.
//
// A press followed by a movement beyond dragThreshold pixels begins a drag (if something there
// takes drags); the release then ends the drag instead of clicking. A pointer that moves without
// being held hovers: the widget under it that takes presses hears onPointerEnter / onPointerExit.
//
// Hit tests read an index of the widgets' rectangles (a grid of cells per canvas), built from the
// layout at the first hit test of a frame and again after any widget hook has run (a hook may
// move, show or hide widgets). Between those, widgets are found where the layout put them when the
// index was made; a widget switched off since is skipped at once. The hover hooks do not make the
// index stale: what they show is hit from the next frame on.
//
// A press queued before a scene load cleared the world (the load comes first in the input phase)
// is dropped, with the moves and the release of that press: it was made on what the load took
// away, not on what now stands in its place. A pointer held across a load keeps the widget it
// pressed, which the load destroyed unless it was kept, so it acts on the new scene only once it
// is lifted and pressed again.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/Handle.h"
#include "core/Math.h"
#include "core/World.h"
#include "widgets/Layout.h"
#include "widgets/Widget.h"

namespace eng {

class Canvas;

struct PointerInput {
    enum class Kind { Move, Down, Up };
    Kind kind = Kind::Move;
    Vec2 screen{0.0f};  // pixels, origin at the upper left corner, y downwards
    int pointerId = 0;
};

class WidgetsModule : public FrameModule {
public:
    explicit WidgetsModule(World& world);
    ~WidgetsModule() override;
    WidgetsModule(const WidgetsModule&) = delete;
    WidgetsModule& operator=(const WidgetsModule&) = delete;

    void queuePointer(const PointerInput& input);
    void queueMove(Vec2 screen, int pointerId = 0) { queuePointer({PointerInput::Kind::Move, screen, pointerId}); }
    void queueDown(Vec2 screen, int pointerId = 0) { queuePointer({PointerInput::Kind::Down, screen, pointerId}); }
    void queueUp(Vec2 screen, int pointerId = 0) { queuePointer({PointerInput::Kind::Up, screen, pointerId}); }

    /// Text typed on the keyboard (UTF-8), for the focused input field: appended to its text.
    /// eraseText takes its last character away, endTextEdit ends its edit (Enter). Nothing is
    /// focused: nothing happens.
    void typeText(const std::string& utf8);
    void eraseText();
    void endTextEdit();
    /// The focused, shown input field, or nullptr.
    class InputField* focusedField() const;

    /// Where a pointer is (screen pixels) and whether it is held.
    Vec2 pointerPosition(int pointerId = 0) const;
    bool pointerHeld(int pointerId = 0) const;

    /// The topmost raycast-target widget at a screen point, over every canvas; nullptr if none.
    Widget* hitTest(Vec2 screen) const;
    /// Forgets the hit index, so the next hit test reads the layout again (for code that moves
    /// widgets between two batches of input within one frame).
    void layoutChanged() { indexValid_ = false; }

    float dragThreshold = 10.0f;  // pixels

    /// Handles what is queued now (beginFrame does this; benchmarks call it directly).
    void processInput();
    /// Called with each pointer input as it is handled (a recorder of the run); empty: none.
    void setObserver(std::function<void(const PointerInput&)> observer) { observer_ = std::move(observer); }
    /// Called after every button of this world is clicked (a click sound); returns an id for
    /// removeClickListener.
    int addClickListener(std::function<void(class Button&)> listener);
    void removeClickListener(int id);
    void notifyClick(class Button& button);

    void onInput() override;

private:
    struct Pointer {
        Vec2 position{0.0f};
        Vec2 pressPosition{0.0f};
        bool held = false;
        bool dragging = false;
        bool stale = false;       // its press was made before a scene load: ignored up to its release
        Ref<Widget> pressTarget;  // takes down, up and click
        Ref<Widget> dragTarget;   // takes drags
        Ref<Widget> hovered;      // takes presses, under the pointer while it is not held
    };
    /// One canvas's raycast targets in draw order, and a grid of cells over their bounds, each
    /// listing (in draw order) the targets whose rectangles reach into it.
    struct CanvasIndex {
        const Canvas* canvas = nullptr;
        std::vector<std::pair<Rect2, Widget*>> targets;
        Vec2 origin{0.0f};
        Vec2 cellSize{1.0f};
        // Cell c lists targets cellTargets[cellStart[c]] .. cellTargets[cellStart[c + 1] - 1].
        std::vector<std::uint32_t> cellStart;
        std::vector<std::uint32_t> cellTargets;
    };
    static constexpr int kGridCells = 16;  // a side
    void buildIndex() const;
    void handle(const PointerInput& input);
    PointerEvent eventFor(const Pointer& p, Widget* target, Vec2 delta) const;

    World& world_;
    // Each with the world's clears() when it was queued.
    std::vector<std::pair<PointerInput, std::uint64_t>> queue_;
    std::function<void(const PointerInput&)> observer_;
    std::vector<std::pair<int, std::function<void(class Button&)>>> clickListeners_;
    int nextClickListener_ = 1;
    std::map<int, Pointer> pointers_;
    mutable std::vector<CanvasIndex> index_;  // canvases by sort order
    mutable std::vector<std::uint32_t> fillScratch_;
    mutable std::vector<std::pair<glm::ivec2, glm::ivec2>> spanScratch_;
    mutable bool indexValid_ = false;
    mutable std::int64_t indexFrame_ = -1;
};

/// The widget on `object` or its nearest ancestor that takes presses (or drags), or nullptr.
Widget* pressHandlerFor(SceneObject* object);
Widget* dragHandlerFor(SceneObject* object);

}  // namespace eng
