#pragma once
// Space and math on GLM, with the engine's conventions:
//
//   left-handed, +Y up, +Z forward, +X right; angles in degrees at the API.
//
// GLM's rotation formulas do not depend on handedness: a rotation of +90 degrees about +Y
// carries +Z onto +X, which is what a left-handed, Y-up frame calls "turning right". Only the
// cross product's reading changes: right = cross(up, forward).
//
// Euler angles (x, y, z) apply z first, then x, then y:  q = qy * qx * qz.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat fromEuler(const Vec3& degrees);
/// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of fromEuler.
Vec3 toEuler(const Quat& q);
/// The rotation whose +Z is `forward` and whose +Y lies in the plane of `forward` and `up`.
/// A zero `forward` gives the identity; `forward` parallel to `up` picks another up.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Rotation of `degrees` about `axis` (any length but zero).
Quat angleAxis(float degrees, const Vec3& axis);

/// Interpolation with the factor clamped to [0, 1].
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Quat slerp(const Quat& a, const Quat& b, float t);
float clamp01(float t);
/// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Angle in degrees between two directions (0 to 180).
float angleBetween(const Vec3& a, const Vec3& b);

}  // namespace eng
