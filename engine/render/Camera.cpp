#include "render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "core/SceneObject.h"

namespace eng {
namespace {
std::vector<Camera*>& cameras() {
    static std::vector<Camera*> list;
    return list;
}
std::vector<Light*>& lights() {
    static std::vector<Light*> list;
    return list;
}
template <class T>
void removeFrom(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
}  // namespace

void Camera::onEnabled() { cameras().push_back(this); }
void Camera::onDisabled() { removeFrom(cameras(), this); }

float Camera::aspectFor(int w, int h) const {
    if (aspect > 0.0f) return aspect;
    return h > 0 ? float(w) / float(h) : 1.0f;
}

Mat4 Camera::view() const {
    // The camera's own frame: +Z forward, +Y up, +X right, so the view is the inverse of its
    // placement without scale.
    const SceneObject* o = object();
    const Mat4 placement = glm::translate(Mat4(1.0f), o->position()) * glm::mat4_cast(o->rotation());
    return glm::inverse(placement);
}

Mat4 Camera::projection(float a) const {
    // GL's clip space is itself left-handed (+Z into the screen), so the left-handed perspective
    // with depth -1..1 maps the view straight onto it.
    const float n = std::max(nearClip, 1e-4f);
    const float f = std::max(farClip, n * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(a, 1e-4f), n, f);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : enabledCameras()) {
        if (c->isMain) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::enabledCameras() {
    std::vector<Camera*> out = cameras();
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::bind(ClassBuilder<Camera>& c) {
    c.field("fieldOfView", &Camera::fieldOfView);
    c.field("nearClip", &Camera::nearClip);
    c.field("farClip", &Camera::farClip);
    c.field("aspect", &Camera::aspect);
    c.field("clearColor", &Camera::clearColor);
    c.field("clear", &Camera::clear);
    c.field("depth", &Camera::depth);
    c.field("isMain", &Camera::isMain);
}

void Light::onEnabled() { lights().push_back(this); }
void Light::onDisabled() { removeFrom(lights(), this); }
Light* Light::main() { return lights().empty() ? nullptr : lights().front(); }

void Light::bind(ClassBuilder<Light>& c) {
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("ambient", &Light::ambient);
}

}  // namespace eng
