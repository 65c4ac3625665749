/*
 * Holds the camera's and the light's dealings with the render scene, and the camera's matrices.
 * Both components join the World's RenderScene when enabled and leave it when disabled, and do
 * nothing where that module is absent. view() and projection() share one left-handed convention
 * and must be changed together.
 */
#include "render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/RenderScene.h"

namespace eng {
void Camera::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(this);
}
void Camera::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(this);
}

// A positive aspect field overrides the target's shape. Otherwise 1920 by 1080 gives about 1.78,
// and a target of no height gives 1 instead of dividing by zero.
float Camera::aspectFor(int w, int h) const {
    if (aspect > 0.0f) return aspect;
    return h > 0 ? float(w) / float(h) : 1.0f;
}

Mat4 Camera::view() const {
    // The camera's own frame: +Z forward, +Y up, +X right, so the view is the inverse of its
    // placement without scale.
    const SceneObject* o = object();
    // Rotation is applied first, then translation. The object's scale is left out, as it would
    // stretch everything seen through the camera.
    const Mat4 placement = glm::translate(Mat4(1.0f), o->position()) * glm::mat4_cast(o->rotation());
    return glm::inverse(placement);
}

Mat4 Camera::projection(float a) const {
    // GL's clip space is itself left-handed (+Z into the screen), so the left-handed perspective
    // with depth -1..1 maps the view straight onto it.
    const float n = std::max(nearClip, 1e-4f);
    // Far is kept just beyond near, since the matrix divides by their difference. With both set to
    // 0, near becomes 0.0001 and far 0.0001001.
    const float f = std::max(farClip, n * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(a, 1e-4f), n, f);
}

// Null when the World has no render scene, so callers must check.
Camera* Camera::main(const World& world) {
    const RenderScene* s = world.module<RenderScene>();
    return s ? s->mainCamera() : nullptr;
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

void Light::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(this);
}
void Light::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(this);
}

void Light::bind(ClassBuilder<Light>& c) {
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("ambient", &Light::ambient);
    c.field("groundAmbient", &Light::groundAmbient);
    c.field("horizonColor", &Light::horizonColor);
    c.field("zenithColor", &Light::zenithColor);
    c.field("fogStart", &Light::fogStart);
    c.field("fogEnd", &Light::fogEnd);
    c.field("fogMax", &Light::fogMax);
    c.field("shadows", &Light::shadows);
    c.field("shadowDistance", &Light::shadowDistance);
    c.field("shadowResolution", &Light::shadowResolution);
    c.field("shadowStrength", &Light::shadowStrength);
    c.field("exposure", &Light::exposure);
}

}  // namespace eng
