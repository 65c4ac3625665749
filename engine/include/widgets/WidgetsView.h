#pragma once
// What the renderer reads from the widget toolkit: the visible widgets of each canvas in draw
// order, with their screen rectangles and looks. Read-only; the lists are built on each call.
// WidgetDraw is the one type of a widget to draw: the toolkit makes them, the renderer's widget
// list (render/RenderList.h) holds them, with the picture resolved to a texture.
#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

namespace eng {

class World;
class Canvas;
class SceneObject;
class Texture2D;

/// A rectangle in screen pixels: origin at the upper left corner, y downwards.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

struct WidgetDraw {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    const SceneObject* object = nullptr;
    ScreenRect rect;  // screen pixels
    Vec4 color{1.0f};
    // images
    std::string picture;                  // asset path; empty: a plain colour
    std::shared_ptr<Texture2D> texture;   // the picture itself, when made in code or resolved
    float fillAmount = 1.0f;
    FillDirection fillDirection = FillDirection::Horizontal;
    // texts
    std::string text;
    int fontSize = 14;       // in canvas units
    float pixelFontSize = 14.0f;  // fontSize × the canvas scale
    TextAlign alignment = TextAlign::TopLeft;
};

namespace widgets {
/// Active, enabled canvases in draw order (sort order, then tree order).
std::vector<Canvas*> canvases(World& world);
/// The visible widgets of `canvas` (active objects, enabled images and texts), back to front:
/// depth first, parents before children, components in their order on the object.
std::vector<WidgetDraw> drawList(const Canvas& canvas);
/// The screen rectangle of an object on a canvas.
ScreenRect screenRectOf(const SceneObject& object);
/// The enabled texts on active objects outside any canvas, placed by the toolkit: such a text has
/// no rectangle of its own, so it lies by its alignment against the edges of a screen of
/// `screenWidth` x `screenHeight` pixels, 16 pixels in, one line (1.5 em) tall, texts of one
/// alignment stacked in tree order. Appended to `out`.
void looseTextDraws(World& world, int screenWidth, int screenHeight, std::vector<WidgetDraw>& out);
}  // namespace widgets

}  // namespace eng
