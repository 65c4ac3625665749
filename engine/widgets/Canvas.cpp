#include "widgets/Canvas.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "core/Settings.h"
#include "screen/Screen.h"

namespace eng {

// The size is held by the screen module.
void setScreenSize(Vec2 pixels) { screen::setPixels(pixels); }
Vec2 screenSize() { return screen::pixels(); }

float Canvas::scale() const {
    const Vec2 ref = glm::max(referenceResolution, Vec2(1.0f));
    const Vec2 s = screenSize();
    return std::min(s.x / ref.x, s.y / ref.y);
}

Vec2 Canvas::size() const { return screenSize() / scale(); }

Vec2 Canvas::toScreen(Vec2 p) const {
    const float k = scale();
    return {p.x * k, screenSize().y - p.y * k};
}

Vec2 Canvas::fromScreen(Vec2 p) const {
    const float k = scale();
    return {p.x / k, (screenSize().y - p.y) / k};
}

void Canvas::bind(ClassBuilder<Canvas>& c) {
    c.field("referenceResolution", &Canvas::referenceResolution);
    c.field("sortOrder", &Canvas::sortOrder);
}

Canvas* canvasOf(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace eng
