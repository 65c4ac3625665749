#include "widgets/Canvas.h"

#include <algorithm>

#include "core/SceneObject.h"
#include "core/Settings.h"

namespace eng {

namespace {
Vec2& screen() {
    static Vec2 s{float(tunable::kReferenceWidth), float(tunable::kReferenceHeight)};
    return s;
}
}  // namespace

void setScreenSize(Vec2 pixels) {
    if (pixels.x >= 1.0f && pixels.y >= 1.0f) screen() = pixels;
}
Vec2 screenSize() { return screen(); }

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
