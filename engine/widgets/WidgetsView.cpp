/*
 * Turns the widget tree into flat lists of draw entries, measured in screen pixels from the upper
 * left corner. canvases() gives the layers in order, drawList() walks one of them, and
 * looseTextDraws() covers texts with no canvas above them. The entries point at scene objects, so
 * a list holds only while those objects live.
 */
#include "widgets/WidgetsView.h"

#include <algorithm>

#include "Walk.h"
#include "core/Settings.h"
#include "core/World.h"
#include "widgets/Canvas.h"
#include "widgets/Text.h"

namespace eng::widgets {

namespace {

// Canvas y grows upward and screen y downward, so the rect starts at (min.x, max.y). With min (10,
// 20) and size (100, 50) that corner is (10, 70), and at scale 2 the result measures 200 by 100
// pixels.
ScreenRect toScreen(const Canvas& canvas, const Rect2& r) {
    const float k = canvas.scale();
    const Vec2 upperLeft = canvas.toScreen(Vec2(r.min.x, r.max().y));
    return ScreenRect{upperLeft.x, upperLeft.y, r.size.x * k, r.size.y * k};
}

// An inactive object hides its whole subtree, but a disabled canvas is only skipped itself:
// canvases below it are still collected.
void collectCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.activeSelf()) return;
    if (Canvas* c = componentOf<Canvas>(o); c && c->enabled()) out.push_back(c);
    for (size_t i = 0; i < o.childCount(); ++i) collectCanvases(*o.child(i), out);
}

void collectLooseTexts(SceneObject* o, std::vector<Text*>& out) {
    if (!o->activeSelf() || o->getComponent<Canvas>()) return;
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (auto* t = dynamic_cast<Text*>(o->componentAt(i)); t && t->enabled() && !t->isDestroyed()) out.push_back(t);
    for (size_t i = 0; i < o->childCount(); ++i) collectLooseTexts(o->child(i), out);
}

}  // namespace

void looseTextDraws(World& world, int screenWidth, int screenHeight, std::vector<WidgetDraw>& out) {
    std::vector<Text*> texts;
    for (size_t i = 0; i < world.rootCount(); ++i) collectLooseTexts(world.rootAt(i), texts);
    const float w = float(screenWidth), h = float(screenHeight);
    const float margin = 16.0f;
    // One running height per alignment, so texts that share one are stacked, not drawn over each
    // other. The index needs an alignment from 0 to 8.
    float stack[9] = {};
    for (Text* t : texts) {
        const int a = static_cast<int>(t->alignment);
        const float lineH = float(t->fontSize) * 1.5f;
        WidgetDraw d;
        d.kind = WidgetDraw::Kind::Text;
        d.object = t->object();
        d.text = t->text;
        d.fontSize = t->fontSize;
        d.pixelFontSize = float(t->fontSize);
        d.color = t->color;
        d.alignment = static_cast<TextAlign>(a % 3);  // the column of the alignment, in its line
        const int row = a / 3;                        // top, middle, bottom
        // With font size 20 a line is 30 high. In a window 720 high, top texts start at 16 and 46,
        // middle ones at 345 and 375, bottom ones at 674 and 644: the bottom stack grows upward.
        float y = margin + stack[a];
        if (row == 1) y = h * 0.5f - lineH * 0.5f + stack[a];
        if (row == 2) y = h - margin - lineH - stack[a];
        d.rect = ScreenRect{margin, y, w - 2.0f * margin, lineH};
        stack[a] += lineH;
        out.push_back(std::move(d));
    }
}

std::vector<Canvas*> canvases(World& world) {
    std::vector<Canvas*> out;
    for (size_t i = 0; i < world.rootCount(); ++i) collectCanvases(*world.rootAt(i), out);
    // A canvas inside another draws as its own layer; the order among canvases is sortOrder.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

std::vector<WidgetDraw> drawList(const Canvas& canvas) {
    std::vector<WidgetDraw> out;
    const SceneObject* root = canvas.object();
    // The canvas's own enabled flag is not tested here; canvases() has filtered on it.
    if (!root || !root->activeInHierarchy()) return out;
    const float k = canvas.scale();
    walkCanvas(*root, canvas.rect(), [&](const SceneObject& o, const Rect2& r) {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            const Component* c = o.componentAt(i);
            if (c->isDestroyed() || !c->enabled()) continue;
            if (auto* im = dynamic_cast<const Image*>(c)) {
                WidgetDraw d;
                d.kind = WidgetDraw::Kind::Image;
                d.object = &o;
                d.rect = toScreen(canvas, r);
                d.color = im->color;
                d.picture = im->picture;
                d.fillAmount = im->fillAmount;
                d.fillDirection = im->fillDirection;
                out.push_back(std::move(d));
            } else if (auto* t = dynamic_cast<const Text*>(c)) {
                WidgetDraw d;
                d.kind = WidgetDraw::Kind::Text;
                d.object = &o;
                d.rect = toScreen(canvas, r);
                d.color = t->color;
                d.text = t->text;
                d.fontSize = t->fontSize;
                // The size in pixels follows the canvas scale: 24 at scale 1.5 gives 36.
                d.pixelFontSize = static_cast<float>(t->fontSize) * k;
                d.alignment = t->alignment;
                out.push_back(std::move(d));
            }
        }
    });
    return out;
}

ScreenRect screenRectOf(const SceneObject& object) {
    const Canvas* c = canvasOf(object);
    const Rect2 r = layout::rectOf(object);
    // Without a canvas there is no scale to apply; y is only flipped against the reference height.
    if (!c) return ScreenRect{r.min.x, float(tunable::kReferenceHeight) - r.max().y, r.size.x, r.size.y};
    return toScreen(*c, r);
}

}  // namespace eng::widgets
