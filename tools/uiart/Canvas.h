#pragma once
// Drawing with signed distances: a shape is a function from a pixel position to its signed distance
// in pixels from the shape's edge (negative inside), and a picture paints shapes one over the other,
// anti-aliased across their edges.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace uiart {

using glm::vec2;
using glm::vec3;
using glm::vec4;

using Shape = std::function<float(vec2)>;
// A colour (not premultiplied) with its alpha, at a pixel position.
using Paint = std::function<vec4(vec2)>;

// ---- shapes -----------------------------------------------------------------------------------

inline float circle(vec2 p, vec2 centre, float radius) { return glm::length(p - centre) - radius; }

// A rectangle of half-size `half` whose corners are rounded with `radius`.
inline float roundedBox(vec2 p, vec2 centre, vec2 half, float radius) {
    const vec2 q = glm::abs(p - centre) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// An ellipse: the distance is exact on the axes and close elsewhere, which is all an edge needs.
inline float ellipse(vec2 p, vec2 centre, vec2 radii) {
    const vec2 q = (p - centre) / radii;
    const float k = glm::length(q);
    const float g = glm::length(q / radii);
    return g > 0.0f ? k * (k - 1.0f) / g : -std::min(radii.x, radii.y);
}

// A line from a to b with round ends, `radius` thick on each side.
inline float capsule(vec2 p, vec2 a, vec2 b, float radius) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

inline float cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

// A triangle through three corners (in either winding).
inline float triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    const vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    const vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    const vec2 q0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    const vec2 q1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    const vec2 q2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    const float s = cross2(e0, e2) > 0.0f ? 1.0f : -1.0f;
    const float d = std::min({glm::dot(q0, q0), glm::dot(q1, q1), glm::dot(q2, q2)});
    const float inside = std::min({s * cross2(v0, e0), s * cross2(v1, e1), s * cross2(v2, e2)});
    return std::sqrt(d) * (inside > 0.0f ? -1.0f : 1.0f);
}

// A pointed petal (two circles' overlap) from `base` to `base + length` along `angle` (radians,
// 0 points up, positive turns clockwise on screen), `halfWidth` wide on each side at its middle.
inline float petal(vec2 p, vec2 base, float angle, float length, float halfWidth) {
    const vec2 d = p - base;
    const float c = std::cos(angle), s = std::sin(angle);
    const vec2 q(c * d.x + s * d.y, -s * d.x + c * d.y);  // the petal's frame: its tip at (0, -length)
    const float r = (halfWidth * halfWidth + length * length / 4.0f) / (2.0f * halfWidth);
    return std::max(circle(q, vec2(r - halfWidth, -length / 2.0f), r),
                    circle(q, vec2(halfWidth - r, -length / 2.0f), r));
}

// How far along a petal (0 at its base, 1 at its tip) a position lies.
inline float alongPetal(vec2 p, vec2 base, float angle, float length) {
    const vec2 axis(std::sin(angle), -std::cos(angle));
    return std::clamp(glm::dot(p - base, axis) / length, 0.0f, 1.0f);
}

// A band `halfWidth` wide on each side of a shape's edge.
inline float outline(float d, float halfWidth) { return std::abs(d) - halfWidth; }

// ---- paints -----------------------------------------------------------------------------------

inline vec4 rgba(float r, float g, float b, float a = 1.0f) { return vec4(r, g, b, a); }
inline vec4 grey(float v, float a = 1.0f) { return vec4(v, v, v, a); }

// From `top` at row y0 to `bottom` at row y1.
inline Paint vertical(vec4 top, vec4 bottom, float y0, float y1) {
    return [=](vec2 p) { return glm::mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// ---- the picture ------------------------------------------------------------------------------

class Picture {
public:
    Picture(int width, int height) : w_(width), h_(height), px_(size_t(width) * height, vec4(0.0f)) {}

    int width() const { return w_; }
    int height() const { return h_; }
    vec2 size() const { return vec2(float(w_), float(h_)); }
    vec2 centre() const { return size() * 0.5f; }

    // Paints over the shape. `soft` is the width of the edge in pixels: 1 is a crisp anti-aliased
    // edge, more blurs it (for shadows and glows) with a smooth falloff.
    void fill(const Shape& shape, const Paint& paint, float soft = 1.0f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const vec2 p(float(x) + 0.5f, float(y) + 0.5f);
                float cover = std::clamp(0.5f - shape(p) / soft, 0.0f, 1.0f);
                if (soft > 1.0f) cover = cover * cover * (3.0f - 2.0f * cover);
                if (cover <= 0.0f) continue;
                const vec4 c = paint(p);
                const float a = std::clamp(c.a, 0.0f, 1.0f) * cover;
                vec4& dst = px_[size_t(y) * w_ + x];  // premultiplied while drawing
                dst = vec4(vec3(c) * a, a) + dst * (1.0f - a);
            }
    }
    void fill(const Shape& shape, vec4 colour, float soft = 1.0f) {
        fill(shape, [colour](vec2) { return colour; }, soft);
    }

    // The pixels as 8-bit RGBA with straight (not premultiplied) alpha, as the widget pass blends
    // them (source alpha, one minus source alpha). A see-through pixel takes the colour of its
    // nearest painted neighbours, so that filtering across an edge does not pull in black.
    std::vector<unsigned char> rgba8() const {
        const size_t n = px_.size();
        std::vector<vec3> colour(n, vec3(0.0f));
        std::vector<unsigned char> alpha(n, 0);
        std::vector<bool> known(n, false);
        for (size_t i = 0; i < n; ++i) {
            alpha[i] = toByte(px_[i].a);
            if (alpha[i] > 0) {
                colour[i] = vec3(px_[i]) / px_[i].a;
                known[i] = true;
            }
        }
        for (int pass = 0; pass < 8; ++pass) {
            std::vector<bool> next = known;
            std::vector<vec3> grown = colour;
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    const size_t i = size_t(y) * w_ + x;
                    if (known[i]) continue;
                    vec3 sum(0.0f);
                    int count = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
                            const size_t j = size_t(ny) * w_ + nx;
                            if (known[j]) {
                                sum += colour[j];
                                ++count;
                            }
                        }
                    if (count > 0) {
                        grown[i] = sum / float(count);
                        next[i] = true;
                    }
                }
            known = std::move(next);
            colour = std::move(grown);
        }
        std::vector<unsigned char> out(n * 4);
        for (size_t i = 0; i < n; ++i) {
            out[i * 4 + 0] = toByte(colour[i].r);
            out[i * 4 + 1] = toByte(colour[i].g);
            out[i * 4 + 2] = toByte(colour[i].b);
            out[i * 4 + 3] = alpha[i];
        }
        return out;
    }

private:
    static unsigned char toByte(float v) {
        return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }

    int w_, h_;
    std::vector<vec4> px_;
};

}  // namespace uiart
