// stageart: builds the stages' pictures and props at build time (PNG textures and glTF 2.0
// models); nothing of it is committed.
//   stageart --out DIR
// Under DIR (the game's asset folder):
//   Model/Stage/<name>.png    tiling surface pictures the scenes put on their floors and walls
//                             (MeshRenderer `texture`, MeshHolder `tile`): stone flags, wooden
//                             planks, block walls, grass, a hall's dark flags, red lacquer
//   Model/Stage/<Prop>.gltf   the props the scenes place with ModelSource, none with a collider:
//                             the pavilion, lotus clusters, the lotus pickup, a stone path, a rope
//                             rail, a brazier, a hall column and a fountain basin
//
// Pictures are small (64 or 128 texels a side) and shared by every prop that uses them; colour
// within one picture comes from each vertex's colour (COLOR_0), so a handful of pictures dress
// every stage. Props are made in the engine's space (left-handed, +Y up, +Z forward) and mirrored
// in X on the way out, as the importer mirrors glTF back. Everything is seeded: a build makes the
// same files every time.
//
// Sections: noise and pictures; the pictures; meshes; the props; the glTF writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include "ArtOut.h"

namespace stageart {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using json = nlohmann::json;
constexpr float pi = glm::pi<float>();

const char* kUsage =
    "usage: stageart --out DIR\n"
    "Writes the stages' surface pictures (PNG) and props (glTF 2.0) under DIR/Model/Stage.\n";

// ---- noise and pictures ------------------------------------------------------------------------

unsigned hash(int x, int y, unsigned seed) {
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float rnd(int x, int y, unsigned seed) { return float(hash(x, y, seed) & 0xffffu) / 65535.0f; }

// Value noise that tiles every `period` cells.
float noise(vec2 p, int period, unsigned seed) {
    const int x0 = int(std::floor(p.x)), y0 = int(std::floor(p.y));
    const vec2 f = p - vec2(float(x0), float(y0));
    const vec2 s = f * f * (3.0f - 2.0f * f);
    auto at = [&](int x, int y) { return rnd(((x % period) + period) % period, ((y % period) + period) % period, seed); };
    return glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), s.x), glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), s.x), s.y);
}

// A few octaves of it over the unit square, tiling at its edges.
float fbm(vec2 uv, int cells, unsigned seed, int octaves = 4) {
    float sum = 0.0f, amp = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        const int c = cells << o;
        sum += amp * noise(uv * float(c), c, seed + unsigned(o));
        total += amp;
        amp *= 0.5f;
    }
    return sum / total;
}

struct Picture {
    int size = 64;
    std::vector<unsigned char> px;
    explicit Picture(int s = 64) : size(s), px(size_t(s) * s * 3) {}
    void each(const std::function<vec3(vec2 uv)>& f) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const vec3 c = f(vec2((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size)));
                unsigned char* p = &px[(size_t(y) * size + x) * 3];
                for (int k = 0; k < 3; ++k) p[k] = (unsigned char)(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
    }
};

// ---- the pictures ------------------------------------------------------------------------------

// Rows of cells of a running bond, offset every other row: the cell (as an integer pair), the
// place inside it (0..1) and the distance to its nearest edge in the unit square's measure.
struct Cell {
    int ix, iy;
    vec2 in;
    float edge;
};
Cell bond(vec2 uv, int cols, int rows, float shift) {
    const float y = uv.y * float(rows);
    const int iy = int(std::floor(y));
    const float x = uv.x * float(cols) + (iy % 2 ? shift : 0.0f);
    const int ix = int(std::floor(x));
    const vec2 in(x - float(ix), y - float(iy));
    const float e = std::min({in.x / float(cols), (1.0f - in.x) / float(cols), in.y / float(rows), (1.0f - in.y) / float(rows)});
    return {((ix % cols) + cols) % cols, iy, in, e};
}

// A flag's or a block's own colour: `colour` shaded by the cell (shade.x + shade.y * a random
// 0..1 of it) and broken up by a grain over the picture (grain.x + grain.y * noise).
vec3 cellColour(const Cell& c, vec2 uv, vec3 colour, vec2 shade, unsigned shadeSeed, vec2 grain, unsigned grainSeed) {
    return colour * (shade.x + shade.y * rnd(c.ix, c.iy, shadeSeed)) * (grain.x + grain.y * fbm(uv, 8, grainSeed));
}

// Grey flagstones, each its own shade, with dark joints: the lotus pond's paths, the basins.
Picture stone() {
    Picture p(128);
    p.each([](vec2 uv) {
        const Cell c = bond(uv, 4, 4, 0.5f);
        vec3 col = cellColour(c, uv, vec3(0.62f, 0.61f, 0.58f), {0.82f, 0.18f}, 3, {0.8f, 0.4f}, 11);
        col = glm::mix(col, vec3(0.45f, 0.52f, 0.40f), std::max(0.0f, fbm(uv, 4, 17) - 0.6f) * 1.5f);  // moss
        return c.edge < 0.012f ? col * 0.45f : col;
    });
    return p;
}

// The black warrior's hall: large dark slate flags with worn red-brown joints.
Picture hallFloor() {
    Picture p(128);
    p.each([](vec2 uv) {
        const Cell c = bond(uv, 2, 2, 0.0f);
        vec3 col = cellColour(c, uv, vec3(0.34f, 0.32f, 0.35f), {0.75f, 0.25f}, 5, {0.75f, 0.5f}, 23);
        const float crack = std::abs(fbm(uv, 4, 29) - 0.5f);
        if (crack < 0.012f) col *= 0.6f;
        return c.edge < 0.014f ? vec3(0.22f, 0.12f, 0.10f) : col;
    });
    return p;
}

// Wooden planks running along V with grain, knots and dark gaps: the thunder bridge's deck.
Picture planks() {
    Picture p(128);
    p.each([](vec2 uv) {
        const int boards = 4;
        const int ib = int(uv.x * float(boards));
        const float in = uv.x * float(boards) - float(ib);
        // Each board is cut at its own place along its length.
        const float cut = rnd(ib, 0, 7);
        const float along = std::fmod(uv.y + cut + 1.0f, 1.0f);
        const float grain = noise(vec2(in * 3.0f, uv.y * 40.0f), 40, 31 + unsigned(ib)) * 0.5f +
                            0.5f * std::sin((in * 9.0f + fbm(uv, 4, 37) * 6.0f) * pi);
        vec3 col = vec3(0.50f, 0.34f, 0.20f) * (0.8f + 0.25f * rnd(ib, 1, 9)) * (0.85f + 0.2f * grain);
        if (in < 0.04f || in > 0.96f || along < 0.01f) col = vec3(0.12f, 0.08f, 0.05f);
        return col;
    });
    return p;
}

// Courses of cut stone blocks: the walls of the bridge's sides, the hall and the court.
Picture wall() {
    Picture p(128);
    p.each([](vec2 uv) {
        const Cell c = bond(uv, 4, 8, 0.5f);
        vec3 col = cellColour(c, uv, vec3(0.52f, 0.48f, 0.44f), {0.8f, 0.2f}, 41, {0.8f, 0.35f}, 43);
        const float bevel = std::clamp(c.edge * 80.0f, 0.0f, 1.0f);
        col *= 0.75f + 0.25f * bevel;
        return c.edge < 0.008f ? vec3(0.2f, 0.19f, 0.18f) : col;
    });
    return p;
}

// Grass: the lotus pond's lawn, green with lighter and darker patches and blades.
Picture grass() {
    Picture p(128);
    p.each([](vec2 uv) {
        const float patch = fbm(uv, 4, 51);
        const float blades = noise(uv * vec2(128.0f, 32.0f), 32, 53);
        return glm::mix(vec3(0.22f, 0.42f, 0.16f), vec3(0.45f, 0.62f, 0.25f), patch) * (0.8f + 0.35f * blades);
    });
    return p;
}

// A lotus leaf seen from above: veins from its centre, a lighter rim; the flower's petals use its
// lower half (a pale-to-deep gradient) and the bronze of braziers its colour only.
Picture leaf() {
    Picture p(64);
    p.each([](vec2 uv) {
        const vec2 d = uv - 0.5f;
        const float r = glm::length(d) * 2.0f;
        const float a = std::atan2(d.y, d.x);
        const float vein = std::pow(std::abs(std::cos(a * 8.0f)), 40.0f) * (r < 0.95f ? 1.0f : 0.0f);
        vec3 col = glm::mix(vec3(0.18f, 0.42f, 0.16f), vec3(0.36f, 0.60f, 0.22f), std::clamp(r, 0.0f, 1.0f));
        col = glm::mix(col, vec3(0.55f, 0.75f, 0.35f), vein * 0.6f);
        return col * (0.9f + 0.2f * fbm(uv, 4, 61));
    });
    return p;
}

// Fine surface wear, nearly white, for props whose colour is in their vertices (lacquer, bronze,
// roof tiles, rope, petals): the tint comes from the vertex, the picture only breaks it up.
Picture wear() {
    Picture p(64);
    p.each([](vec2 uv) {
        const float n = fbm(uv, 4, 71);
        const float lines = 0.5f + 0.5f * std::sin(uv.y * 2.0f * pi * 16.0f + n * 4.0f);
        return vec3(0.8f + 0.2f * n) * (0.92f + 0.08f * lines);
    });
    return p;
}

// Clay roof tiles: rows of round-topped tiles, for the pavilion's roof.
Picture roof() {
    Picture p(64);
    p.each([](vec2 uv) {
        const float u = uv.x * 8.0f, v = uv.y * 8.0f;
        const float across = std::abs(std::sin(u * pi));
        const float row = v - std::floor(v);
        vec3 col = vec3(0.55f + 0.45f * across) * (0.75f + 0.25f * row);
        return row > 0.9f ? col * 0.5f : col;
    });
    return p;
}

// ---- meshes ------------------------------------------------------------------------------------

struct Vertex {
    vec3 p, n;
    vec2 uv;
    vec4 c{1.0f};
};

// One primitive of a prop: triangles in one picture (or none).
struct Part {
    std::string picture;  // "" for none
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    vec4 tint{1.0f};  // the colour of what is added next

    unsigned add(vec3 p, vec3 n, vec2 uv) {
        const float len = glm::length(n);  // a roof's apex has no slope of its own: it faces up
        v.push_back({p, len > 1e-8f ? n / len : vec3(0, 1, 0), uv, tint});
        return unsigned(v.size() - 1);
    }
    // Front faces run clockwise seen from outside in the engine's space (cross(b - a, c - a) points out).
    void tri(unsigned a, unsigned b, unsigned c, vec3 outward) {
        if (glm::dot(glm::cross(v[b].p - v[a].p, v[c].p - v[a].p), outward) < 0.0f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, vec3 n, vec2 uvScale = vec2(1.0f)) {
        const unsigned i0 = add(a, n, vec2(0, 0)), i1 = add(b, n, vec2(uvScale.x, 0)), i2 = add(c, n, uvScale),
                       i3 = add(d, n, vec2(0, uvScale.y));
        tri(i0, i1, i2, n);
        tri(i0, i2, i3, n);
    }
    // A box around `c`, turned `yaw` degrees about Y; texture coordinates in metres / `tile`.
    void box(vec3 c, vec3 size, float tile = 1.0f, float yaw = 0.0f) {
        const float cy = std::cos(glm::radians(yaw)), sy = std::sin(glm::radians(yaw));
        auto turn = [&](vec3 q) { return vec3(q.x * cy + q.z * sy, q.y, -q.x * sy + q.z * cy); };
        const vec3 h = size * 0.5f;
        const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int a = 0; a < 3; ++a)
            for (float s : {-1.0f, 1.0f}) {
                const vec3 n = axes[a] * s, u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
                const float hn = h[a], hu = h[(a + 1) % 3], hw = h[(a + 2) % 3];
                const vec3 o = n * hn;
                quad(c + turn(o - u * hu - w * hw), c + turn(o + u * hu - w * hw), c + turn(o + u * hu + w * hw),
                     c + turn(o - u * hu + w * hw), turn(n), vec2(2.0f * hu, 2.0f * hw) / tile);
            }
    }
    // A frustum along +Y from `base` (radius r0) up `height` (radius r1), capped when asked.
    void frustum(vec3 base, float r0, float r1, float height, int sides, bool caps = true, float tile = 1.0f) {
        const unsigned first = unsigned(v.size());
        const float slope = (r0 - r1) / std::max(height, 1e-4f);
        for (int s = 0; s <= sides; ++s) {
            const float a = 2.0f * pi * float(s) / float(sides);
            const vec3 d(std::cos(a), 0, std::sin(a));
            const vec3 n = glm::normalize(d + vec3(0, slope, 0));
            const float u = float(s) / float(sides) * 2.0f * pi * std::max(r0, r1) / tile;
            add(base + d * r0, n, vec2(u, 0));
            add(base + d * r1 + vec3(0, height, 0), n, vec2(u, height / tile));
        }
        for (int s = 0; s < sides; ++s) {
            const unsigned i = first + unsigned(s) * 2;
            const vec3 out = v[i].n;
            tri(i, i + 2, i + 3, out);
            tri(i, i + 3, i + 1, out);
        }
        if (!caps) return;
        for (int end = 0; end < 2; ++end) {
            const float y = end ? height : 0.0f, r = end ? r1 : r0;
            const vec3 n(0, end ? 1.0f : -1.0f, 0);
            const unsigned centre = add(base + vec3(0, y, 0), n, vec2(0.5f));
            const unsigned ring = unsigned(v.size());
            for (int s = 0; s <= sides; ++s) {
                const float a = 2.0f * pi * float(s) / float(sides);
                add(base + vec3(std::cos(a) * r, y, std::sin(a) * r), n, vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
            }
            for (int s = 0; s < sides; ++s) tri(centre, ring + unsigned(s), ring + unsigned(s) + 1, n);
        }
    }
    // A round tube through `points` (a rope, a stalk), `radius` thick.
    void tube(const std::vector<vec3>& points, float radius, int sides = 6) {
        const unsigned first = unsigned(v.size());
        float along = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const vec3 dir = glm::normalize(points[std::min(i + 1, points.size() - 1)] - points[i > 0 ? i - 1 : 0]);
            const vec3 side = glm::normalize(std::abs(dir.y) < 0.9f ? glm::cross(dir, vec3(0, 1, 0)) : glm::cross(dir, vec3(1, 0, 0)));
            const vec3 up = glm::cross(side, dir);
            if (i > 0) along += glm::length(points[i] - points[i - 1]);
            for (int s = 0; s <= sides; ++s) {
                const float a = 2.0f * pi * float(s) / float(sides);
                const vec3 n = side * std::cos(a) + up * std::sin(a);
                add(points[i] + n * radius, n, vec2(float(s) / float(sides), along * 4.0f));
            }
        }
        const unsigned row = unsigned(sides + 1);
        for (unsigned r = 0; r + 1 < points.size(); ++r)
            for (unsigned s = 0; s < unsigned(sides); ++s) {
                const unsigned i0 = first + r * row + s;
                const vec3 out = v[i0].n + v[i0 + row + 1].n;
                tri(i0, i0 + 1, i0 + row + 1, out);
                tri(i0, i0 + row + 1, i0 + row, out);
            }
    }
};

// ---- the props ---------------------------------------------------------------------------------

struct Prop {
    std::string name;
    std::vector<Part> parts;
    // Room for every picture up front: a part handed out stays where it is while others are added.
    explicit Prop(std::string n) : name(std::move(n)) { parts.reserve(16); }
    Part& part(const std::string& picture) {
        for (Part& p : parts)
            if (p.picture == picture) return p;
        parts.push_back(Part{picture, {}, {}, vec4(1.0f)});
        return parts.back();
    }
};

const vec4 kLacquer(0.72f, 0.14f, 0.10f, 1.0f);
const vec4 kGold(0.95f, 0.72f, 0.30f, 1.0f);
const vec4 kBronze(0.55f, 0.38f, 0.22f, 1.0f);
const vec4 kTiles(0.30f, 0.34f, 0.40f, 1.0f);
const vec4 kRope(0.78f, 0.66f, 0.44f, 1.0f);
const vec4 kDarkWood(0.36f, 0.22f, 0.13f, 1.0f);

// A pavilion of the lotus pond: a stone platform, four red columns, beams and a tiled hip roof
// whose corners turn up, under a gold finial. About 4.4 m across and 5 m high, its floor at 0.
Prop pavilion() {
    Prop pr("Pavilion");
    Part& st = pr.part("stone.png");
    st.box(vec3(0, 0.15f, 0), vec3(4.4f, 0.3f, 4.4f), 1.0f);
    st.box(vec3(0, 0.05f, 2.6f), vec3(1.6f, 0.1f, 0.9f), 1.0f);  // a step
    Part& w = pr.part("wear.png");
    w.tint = kLacquer;
    for (float x : {-1.7f, 1.7f})
        for (float z : {-1.7f, 1.7f}) w.frustum(vec3(x, 0.3f, z), 0.16f, 0.14f, 2.5f, 10, false);
    w.tint = kDarkWood;
    for (float s : {-1.7f, 1.7f}) {
        w.box(vec3(0, 2.85f, s), vec3(3.8f, 0.22f, 0.22f));
        w.box(vec3(s, 2.85f, 0), vec3(0.22f, 0.22f, 3.8f));
    }
    // Railings between the columns on three sides (the front is open).
    w.tint = kLacquer;
    for (float s : {-1.7f, 1.7f}) w.box(vec3(s, 0.85f, 0), vec3(0.1f, 0.08f, 3.3f));
    w.box(vec3(0, 0.85f, -1.7f), vec3(3.3f, 0.08f, 0.1f));
    // The roof: four curved slopes from the eaves to the ridge point, the corners raised.
    Part& r = pr.part("roof.png");
    r.tint = kTiles;
    const int n = 8;  // rings from the eave to the top
    // a: the angle round the roof (its corners at 45 degrees), t: 0 at the eave, 1 at the top. The
    // slopes are concave (flat at the eaves, steep near the top) and the corners turn up.
    auto roofPoint = [&](float a, float t) {
        const vec3 d(std::cos(a), 0, std::sin(a));
        const float toEdge = 1.0f / std::max(std::abs(d.x), std::abs(d.z));  // along d to the square's edge
        const float reach = 2.9f * (1.0f - t) * toEdge;
        const float corner = std::pow(std::abs(std::sin(2.0f * a)), 8.0f);
        return vec3(d.x * reach, 3.0f + 1.7f * std::pow(t, 1.6f) + corner * 0.45f * std::pow(1.0f - t, 3.0f), d.z * reach);
    };
    const int around = 32;
    const unsigned first = unsigned(r.v.size());
    for (int i = 0; i <= around; ++i)
        for (int k = 0; k <= n; ++k) {
            const float a = 2.0f * pi * float(i) / float(around) + pi / 4.0f;
            const float t = float(k) / float(n);
            const vec3 p = roofPoint(a, t);
            const vec3 pa = roofPoint(a + 0.01f, t), pt = roofPoint(a, std::min(t + 0.02f, 1.0f)) - roofPoint(a, std::max(t - 0.02f, 0.0f));
            vec3 nrm = glm::cross(pa - p, pt);
            if (nrm.y < 0.0f) nrm = -nrm;
            r.add(p, nrm, vec2(float(i) / 2.0f, t * 3.0f));
        }
    for (int i = 0; i < around; ++i)
        for (int k = 0; k < n; ++k) {
            const unsigned i0 = first + unsigned(i * (n + 1) + k), i1 = i0 + 1, i2 = i0 + unsigned(n + 1), i3 = i2 + 1;
            const vec3 out = r.v[i0].n + r.v[i3].n;
            r.tri(i0, i1, i3, out);
            r.tri(i0, i3, i2, out);
        }
    // The eave's underside, so the roof is not hollow from below.
    w.tint = kDarkWood;
    w.box(vec3(0, 2.99f, 0), vec3(4.0f, 0.04f, 4.0f));
    Part& g = pr.part("wear.png");
    g.tint = kGold;
    g.frustum(vec3(0, 4.65f, 0), 0.16f, 0.02f, 0.5f, 8);
    return pr;
}

// A lotus leaf floating at y = 0: a disc opened by a notch at `turn`, its rim a little wavy.
void lotusLeaf(Part& lf, vec2 at, float radius, float turn) {
    const unsigned centre = lf.add(vec3(at.x, 0.03f, at.y), vec3(0, 1, 0), vec2(0.5f));
    const int sides = 18;
    const unsigned ring = unsigned(lf.v.size());
    for (int s = 0; s <= sides; ++s) {
        const float a = turn + 0.35f + (2.0f * pi - 0.7f) * float(s) / float(sides);
        const float cup = 0.05f * std::sin(float(s) * 1.7f);
        lf.add(vec3(at.x + std::cos(a) * radius, 0.02f + cup * 0.3f, at.y + std::sin(a) * radius), vec3(0, 1, 0),
               vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
    }
    for (int s = 0; s < sides; ++s) lf.tri(centre, ring + unsigned(s), ring + unsigned(s) + 1, vec3(0, 1, 0));
}

// A lotus flower at `at`: two rings of cupped petals, pale at the base and deep pink at the tips,
// round a yellow seed head.
void flower(Part& pt, vec3 at, float size) {
    for (int ringNo = 0; ringNo < 2; ++ringNo) {
        const int petals = ringNo == 0 ? 7 : 5;
        const float lean = ringNo == 0 ? 0.95f : 0.45f;  // the outer ring opens wider
        const float len = size * (ringNo == 0 ? 1.0f : 0.85f);
        for (int k = 0; k < petals; ++k) {
            const float a = 2.0f * pi * (float(k) + 0.5f * float(ringNo)) / float(petals);
            const vec3 out(std::cos(a), 0, std::sin(a));
            const vec3 side(-out.z, 0, out.x);
            const vec3 up = glm::normalize(out * std::sin(lean) + vec3(0, std::cos(lean), 0));
            const vec3 base = at + out * size * 0.12f;
            const vec3 mid = base + up * len * 0.5f, tip = base + up * len;
            const vec3 n = glm::normalize(glm::cross(side, up));
            pt.tint = vec4(0.98f, 0.86f, 0.90f, 1.0f);
            const unsigned b = pt.add(base, n, vec2(0.5f, 0));
            pt.tint = vec4(0.96f, 0.55f, 0.70f, 1.0f);
            const unsigned ml = pt.add(mid - side * len * 0.28f, n, vec2(0, 0.5f));
            const unsigned mr = pt.add(mid + side * len * 0.28f, n, vec2(1, 0.5f));
            pt.tint = vec4(0.90f, 0.30f, 0.50f, 1.0f);
            const unsigned t = pt.add(tip, n, vec2(0.5f, 1));
            // Both faces: petals are seen from inside the cup and from outside.
            pt.tri(b, ml, t, n);
            pt.tri(b, t, mr, n);
            pt.tri(b, t, ml, -n);
            pt.tri(b, mr, t, -n);
        }
    }
    pt.tint = vec4(0.95f, 0.80f, 0.25f, 1.0f);
    pt.frustum(at, size * 0.12f, size * 0.16f, size * 0.18f, 8);
}

// Lotus leaves floating on the water (at y = 0), three flowers among them and a bud on its stalk:
// a cluster about 4 m across, placed several times about the pond.
Prop lotus() {
    Prop pr("Lotus");
    Part& lf = pr.part("leaf.png");
    struct Pad {
        vec2 at;
        float radius, turn;
    };
    const Pad pads[] = {{{0, 0}, 0.75f, 0}, {{1.4f, 0.6f}, 0.55f, 1.3f}, {{-1.2f, 0.9f}, 0.6f, 2.5f},
                        {{0.4f, -1.4f}, 0.5f, 4.1f}, {{-1.0f, -1.0f}, 0.45f, 5.0f}, {{1.6f, -0.9f}, 0.4f, 0.7f}};
    for (const Pad& p : pads) lotusLeaf(lf, p.at, p.radius, p.turn);
    Part& pt = pr.part("wear.png");
    flower(pt, vec3(0.1f, 0.05f, 0.1f), 0.45f);
    flower(pt, vec3(-1.15f, 0.05f, 0.95f), 0.35f);
    flower(pt, vec3(1.5f, 0.05f, -0.85f), 0.3f);
    // A bud on its stalk, standing out of the water.
    pt.tint = vec4(0.30f, 0.50f, 0.20f, 1.0f);
    pt.tube({vec3(0.9f, 0, 0.9f), vec3(0.95f, 0.4f, 0.92f), vec3(1.05f, 0.8f, 1.0f)}, 0.025f, 5);
    pt.tint = vec4(0.95f, 0.50f, 0.65f, 1.0f);
    pt.frustum(vec3(1.05f, 0.78f, 1.0f), 0.06f, 0.01f, 0.25f, 7);
    return pr;
}

// The lotus the player picks up: one leaf and one open flower, about 0.9 m across, its leaf at
// y = 0 (the pickup's object floats it where its collider is).
Prop lotusPickup() {
    Prop pr("LotusPickup");
    lotusLeaf(pr.part("leaf.png"), vec2(0.0f), 0.45f, 0.6f);
    flower(pr.part("wear.png"), vec3(0, 0.04f, 0), 0.42f);
    return pr;
}

// A path of flagstones, 1.6 m wide and 10 m long along +Z from 0, each stone its own size and a
// little sunk or raised, laid on the lawn (their tops 0.03-0.06 m above 0).
Prop stonePath() {
    Prop pr("StonePath");
    Part& st = pr.part("stone.png");
    float z = 0.1f;
    int k = 0;
    while (z < 9.9f) {
        const float len = 0.6f + 0.35f * rnd(k, 0, 81);
        const float shift = (rnd(k, 1, 81) - 0.5f) * 0.2f;
        st.tint = vec4(vec3(0.85f + 0.15f * rnd(k, 2, 81)), 1.0f);
        st.box(vec3(shift, 0.02f + 0.02f * rnd(k, 3, 81), z + len * 0.5f), vec3(1.5f, 0.08f, len - 0.08f), 4.0f,
               (rnd(k, 4, 81) - 0.5f) * 6.0f);
        z += len;
        ++k;
    }
    return pr;
}

// A stretch of the thunder bridge's railing, 20 m along +Z from 0: a post every 4 m and two ropes
// sagging between them, its foot at 0.
Prop ropeRail() {
    Prop pr("RopeRail");
    Part& w = pr.part("planks.png");
    w.tint = vec4(0.8f, 0.8f, 0.8f, 1.0f);
    for (int i = 0; i <= 5; ++i) {
        w.box(vec3(0, 0.75f, float(i) * 4.0f), vec3(0.22f, 1.5f, 0.22f), 1.0f);
        w.box(vec3(0, 1.55f, float(i) * 4.0f), vec3(0.3f, 0.12f, 0.3f), 1.0f);
    }
    Part& r = pr.part("wear.png");
    r.tint = kRope;
    for (float h : {0.8f, 1.35f})
        for (int i = 0; i < 5; ++i) {
            std::vector<vec3> pts;
            for (int k = 0; k <= 8; ++k) {
                const float t = float(k) / 8.0f;
                pts.push_back(vec3(0, h - 0.25f * 4.0f * t * (1.0f - t), (float(i) + t) * 4.0f));
            }
            r.tube(pts, 0.04f, 5);
        }
    return pr;
}

// A bronze brazier on three legs, its bowl of glowing coals 1.1 m up (the fire over it is a
// particle system the scene adds at that height).
Prop brazier() {
    Prop pr("Brazier");
    Part& b = pr.part("wear.png");
    b.tint = kBronze;
    for (int k = 0; k < 3; ++k) {
        const float a = 2.0f * pi * float(k) / 3.0f;
        const vec3 foot(std::cos(a) * 0.45f, 0, std::sin(a) * 0.45f);
        b.tube({foot, foot * 0.6f + vec3(0, 0.5f, 0), foot * 0.7f + vec3(0, 0.9f, 0)}, 0.04f, 5);
    }
    b.frustum(vec3(0, 0.85f, 0), 0.2f, 0.5f, 0.3f, 14);
    b.tint = kGold;
    b.frustum(vec3(0, 1.13f, 0), 0.52f, 0.52f, 0.05f, 14, false);
    b.tint = vec4(1.0f, 0.45f, 0.12f, 1.0f);  // the coals, under the fire's glow
    b.frustum(vec3(0, 1.1f, 0), 0.46f, 0.3f, 0.08f, 12);
    return pr;
}

// A column of the black warrior's hall, 7 m high: a square plinth, a shaft with gold bands and a
// capital.
Prop column() {
    Prop pr("Column");
    Part& s = pr.part("wall.png");
    s.tint = vec4(0.75f, 0.72f, 0.78f, 1.0f);
    s.box(vec3(0, 0.3f, 0), vec3(1.5f, 0.6f, 1.5f), 1.5f);
    s.frustum(vec3(0, 0.6f, 0), 0.55f, 0.48f, 5.8f, 12, false, 1.5f);
    s.box(vec3(0, 6.6f, 0), vec3(1.4f, 0.5f, 1.4f), 1.5f);
    Part& g = pr.part("wear.png");
    g.tint = vec4(0.70f, 0.18f, 0.12f, 1.0f);
    g.frustum(vec3(0, 5.3f, 0), 0.5f, 0.5f, 0.35f, 12, false);
    g.tint = kGold;
    g.frustum(vec3(0, 1.0f, 0), 0.56f, 0.56f, 0.12f, 12, false);
    g.frustum(vec3(0, 6.2f, 0), 0.52f, 0.62f, 0.15f, 12, false);
    return pr;
}

// A fountain's stone basin, 3.2 m across, its rim 0.45 m high, with water in it.
Prop basin() {
    Prop pr("Basin");
    Part& s = pr.part("stone.png");
    s.tint = vec4(0.9f, 0.88f, 0.85f, 1.0f);
    s.frustum(vec3(0, 0, 0), 1.6f, 1.5f, 0.45f, 20, false, 1.0f);
    s.frustum(vec3(0, 0.45f, 0), 1.5f, 1.3f, 0.0f, 20, false, 1.0f);  // the rim's top
    s.frustum(vec3(0, 0, 0), 0.3f, 0.22f, 0.8f, 10, true, 1.0f);       // the spout's pillar
    Part& w = pr.part("wear.png");
    w.tint = vec4(0.25f, 0.55f, 0.70f, 1.0f);
    w.frustum(vec3(0, 0.3f, 0), 1.31f, 1.31f, 0.0f, 20, true);
    return pr;
}

// ---- the glTF writer ---------------------------------------------------------------------------

using artout::mirror;

bool writeProp(const std::filesystem::path& folder, const Prop& pr, std::string& error) {
    artout::GltfFile g;
    json& j = g.j;
    j["asset"] = {{"version", "2.0"}, {"generator", "stageart"}};
    j["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
    std::map<std::string, int> textureOf;
    json prims = json::array();
    for (const Part& p : pr.parts) {
        if (p.idx.empty()) continue;
        std::vector<float> pos, nrm, uv;
        std::vector<unsigned char> col;  // 8 bits a channel: a quarter of the floats' bytes
        vec3 lo(1e30f), hi(-1e30f);
        for (const Vertex& v : p.v) {
            const vec3 a = mirror(v.p), n = mirror(v.n);
            lo = glm::min(lo, a);
            hi = glm::max(hi, a);
            pos.insert(pos.end(), {a.x, a.y, a.z});
            nrm.insert(nrm.end(), {n.x, n.y, n.z});
            uv.insert(uv.end(), {v.uv.x, v.uv.y});
            for (int k = 0; k < 4; ++k) col.push_back((unsigned char)(std::clamp(v.c[k], 0.0f, 1.0f) * 255.0f + 0.5f));
        }
        std::vector<unsigned> idx = p.idx;  // mirrored, so every triangle's turn flips
        for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
        const size_t n = p.v.size();
        json attrs = {{"POSITION", g.accessor(pos.data(), pos.size() * 4, n, 5126, "VEC3", 34962,
                                            {{"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}})},
                      {"NORMAL", g.accessor(nrm.data(), nrm.size() * 4, n, 5126, "VEC3", 34962)},
                      {"TEXCOORD_0", g.accessor(uv.data(), uv.size() * 4, n, 5126, "VEC2", 34962)},
                      {"COLOR_0", g.accessor(col.data(), col.size(), n, 5121, "VEC4", 34962, {{"normalized", true}})}};
        // 16-bit indices while the part's vertices allow them.
        int indices;
        if (n <= 65535) {
            const std::vector<unsigned short> small(idx.begin(), idx.end());
            indices = g.accessor(small.data(), small.size() * 2, small.size(), 5123, "SCALAR", 34963);
        } else {
            indices = g.accessor(idx.data(), idx.size() * 4, idx.size(), 5125, "SCALAR", 34963);
        }
        json pbr = {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
        if (!p.picture.empty()) {
            if (!textureOf.count(p.picture)) {
                j["images"].push_back({{"uri", p.picture}});
                j["textures"].push_back({{"source", j["images"].size() - 1}, {"sampler", 0}});
                textureOf[p.picture] = int(j["textures"].size() - 1);
            }
            pbr["baseColorTexture"] = {{"index", textureOf[p.picture]}};
        }
        j["materials"].push_back({{"name", p.picture.empty() ? "plain" : p.picture}, {"pbrMetallicRoughness", pbr}});
        prims.push_back({{"attributes", attrs}, {"indices", indices}, {"material", j["materials"].size() - 1}});
    }
    j["meshes"] = json::array({{{"name", pr.name}, {"primitives", prims}}});
    j["nodes"] = json::array({{{"name", pr.name}, {"mesh", 0}}});
    j["scenes"] = json::array({{{"nodes", {0}}}});
    j["scene"] = 0;
    return g.write(folder, pr.name, -1, error);
}

}  // namespace
}  // namespace stageart

int main(int argc, char** argv) {
    using namespace stageart;
    std::filesystem::path dir;
    if (const int exit = artout::outFolder(argc, argv, "stageart", kUsage, dir); exit >= 0) return exit;
    const std::filesystem::path folder = dir / "Model/Stage";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "stageart: cannot make %s: %s\n", folder.string().c_str(), ec.message().c_str());
        return 1;
    }
    const std::pair<const char*, Picture (*)()> pictures[] = {
        {"stone.png", stone}, {"hall.png", hallFloor}, {"planks.png", planks}, {"wall.png", wall},
        {"grass.png", grass}, {"leaf.png", leaf},      {"wear.png", wear},     {"roof.png", roof}};
    std::string error;
    for (const auto& [file, draw] : pictures) {
        const Picture p = draw();
        if (!artout::writePng(folder / file, p.size, p.size, 3, p.px.data(), error)) {
            std::fprintf(stderr, "stageart: %s\n", error.c_str());
            return 1;
        }
    }
    for (Prop (*make)() : {pavilion, lotus, lotusPickup, stonePath, ropeRail, brazier, column, basin})
        if (!writeProp(folder, make(), error)) {
            std::fprintf(stderr, "stageart: %s\n", error.c_str());
            return 1;
        }
    return 0;
}
