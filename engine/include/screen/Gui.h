#pragma once
// The immediate-mode GUI: labels and buttons at screen rectangles, called from onGuiPass hooks.
//
// Calls are recorded for the frame they are made in; the renderer draws the recorded calls of
// the frame at the end of its GUI pass (through Dear ImGui). Headless, they are recorded and
// never drawn, so tests can still read what a component would show. Coordinates are screen
// pixels from the top-left corner.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"

namespace eng::gui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

struct Style {
    int fontSize = 14;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool background = false;  // a label with no background by default; buttons always have one
};

enum class CallKind { Label, Button };

struct Call {
    CallKind kind = CallKind::Label;
    Rect rect;
    std::string text;
    Style style;
};

void label(const Rect& rect, const std::string& text, const Style& style = {});
/// Draws a button; true when a click (pointer down and up inside the rectangle) ended in the
/// input of this frame.
bool button(const Rect& rect, const std::string& text, const Style& style = {});

/// The calls recorded in the current frame, in call order.
const std::vector<Call>& calls();
/// Forgets the recorded calls (the renderer does it when a GUI pass begins; a new frame does it
/// anyway).
void clear();

/// Clicks of this frame's input, as pairs of down and up positions (the platform reports them).
void reportClick(Vec2 down, Vec2 up);
void clearClicks();

}  // namespace eng::gui
