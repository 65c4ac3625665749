/*
 * Turns four numbers into a unit quaternion, and evaluates curves by cubic interpolation between
 * keys in increasing time, an order that problemWith checks and evaluate takes for granted.
 */
#include "core/FieldTypes.h"

#include <cmath>
#include <cstdio>

namespace eng {

std::optional<Quat> quaternionOf(const Vec4& x) {
    const float len = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z + x.w * x.w);
    // Written as a negation so that a NaN length fails too; a near-zero or infinite one cannot be
    // normalized.
    if (!(len > 1e-6f) || !std::isfinite(len)) return std::nullopt;
    return Quat(x.w / len, x.x / len, x.y / len, x.z / len);
}

float Curve::evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    size_t i = 1;
    while (keys[i].time < time) ++i;
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    // Above zero, since the scan ends with a.time < time <= b.time.
    const float span = b.time - a.time;
    const float t = (time - a.time) / span;
    const float t2 = t * t, t3 = t2 * t;
    // Hermite basis: the values at both ends and the slopes scaled to the segment's length.
    const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    // Keys (0, 0) and (2, 10) with flat slopes at time 1: t, h00 and h01 are all 0.5, giving 5;
    // a.out = 1 would add 0.125 * 2.
    return h00 * a.value + h10 * span * a.out + h01 * b.value + h11 * span * b.in;
}

std::string Curve::problemWith(const std::vector<CurveKey>& keys) {
    if (keys.empty()) return "a curve needs at least one key";
    for (size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i].time > keys[i - 1].time)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "key %zu at time %g does not come after key %zu at %g: keys are in increasing time",
                          i, double(keys[i].time), i - 1, double(keys[i - 1].time));
            return buf;
        }
    return "";
}

}  // namespace eng
