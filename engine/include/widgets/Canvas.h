#pragma once
// Canvas: the root of a widget tree, laid out at a reference resolution and scaled to the screen.
//
// The scale keeps the whole reference area on screen:
//   scale = min(screenWidth / referenceWidth, screenHeight / referenceHeight)
// and the canvas measures screen / scale units, so a screen wider than the reference gives a
// canvas wider than 1280 (anchored widgets keep to their edges) and never cuts the reference area.
// Screen pixels have their origin at the upper left corner with y downwards; canvas units have
// theirs at the lower left corner with y upwards.
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "core/Settings.h"
#include "widgets/Layout.h"

namespace eng {

/// The size of the screen the canvases are shown on, in pixels (screen::pixels(), held by the
/// screen module). The platform layer sets it when the window opens or changes; headless it
/// stays at the reference size (core/Settings.h).
void setScreenSize(Vec2 pixels);
Vec2 screenSize();

class Canvas : public Component {
public:
    Vec2 referenceResolution{float(tunable::kReferenceWidth), float(tunable::kReferenceHeight)};
    /// Canvases with a higher order are drawn later and take the pointer first.
    int sortOrder = 0;

    /// Screen pixels per canvas unit.
    float scale() const;
    /// The canvas in canvas units: its size is screenSize() / scale().
    Vec2 size() const;
    Rect2 rect() const { return Rect2{Vec2(0.0f), size()}; }

    /// Canvas units to screen pixels and back (points, not sizes).
    Vec2 toScreen(Vec2 canvasPoint) const;
    Vec2 fromScreen(Vec2 screenPoint) const;

    static void bind(ClassBuilder<Canvas>& c);
};

/// The canvas holding `object` (itself or its nearest ancestor with one), or nullptr.
Canvas* canvasOf(const SceneObject& object);

}  // namespace eng
