// figures: builds the game's characters as glTF 2.0 files (JSON, one .bin and PNG textures each).
//   figures --out DIR
// The folder is only ever the one given after --out; under it:
//   Model/Player/GirlPlayer/Girl.gltf        the player: skeleton, the nine body parts, the clips
//   Model/Player/GirlPlayer/<Kind>/<Kind>0000/M.gltf (and Wing0001)  one body part each, on its
//                                             own copy of the bones it uses, its own texture
//   Model/Boss/BlackWarrior.gltf, Model/Boss/SkillBoss.gltf  the two bosses (same skeleton)
//   Model/Clothes/Coat0004/M.gltf            a coat (renderer "coat-004") for the clothes pickup
//   FemaleSource.gltf                        the dressing room's part library: renderers named
//                                             kind-item (coat-003, coat-004, hair-003, ...)
//   targetmodel.gltf                         the bare skeleton the dressing room dresses
//
// Everything is made in the engine's space (left-handed, +Y up, +Z the figure's front, +X its
// right) and mirrored in X on the way out, as the importer mirrors it back. The skeleton is the
// "Bip001" tree of 28 bones; the figure stands about 1.8 units tall with its feet at 0.
//
// Sections: the skeleton; meshes; textures; the parts; clips; the glTF writer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "ArtOut.h"

namespace figures {
namespace {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;
using json = nlohmann::json;
constexpr float pi = glm::pi<float>();

const char* kUsage =
    "usage: figures --out DIR\n"
    "Writes the game's characters as glTF 2.0 files under DIR (the player, its nine body parts,\n"
    "the two bosses, the dressing room's part library and its bare skeleton).\n";

// ---- the skeleton ------------------------------------------------------------------------------

struct Bone {
    std::string name;
    int parent;
    vec3 at;  // rest position in the figure's space
};

std::vector<Bone> skeleton() {
    std::vector<Bone> b = {
        {"Bip001", -1, {0, 0.95f, 0}},
        {"Bip001 Pelvis", 0, {0, 0.95f, 0}},
        {"Bip001 Spine", 1, {0, 1.05f, 0}},
        {"Bip001 Spine1", 2, {0, 1.20f, 0}},
        {"Bip001 Spine2", 3, {0, 1.36f, 0}},
        {"Bip001 Neck", 4, {0, 1.49f, 0}},
        {"Bip001 Head", 5, {0, 1.57f, 0}},
        {"Bip001 HeadNub", 6, {0, 1.86f, 0}},
    };
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;  // R at +X
        const std::string n = side == 0 ? "Bip001 R " : "Bip001 L ";
        const int base = int(b.size());
        b.push_back({n + "Clavicle", 4, {s * 0.05f, 1.45f, 0}});
        b.push_back({n + "UpperArm", base, {s * 0.20f, 1.44f, 0}});
        b.push_back({n + "Forearm", base + 1, {s * 0.23f, 1.17f, 0}});
        b.push_back({n + "Hand", base + 2, {s * 0.245f, 0.92f, 0.01f}});
    }
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        const std::string n = side == 0 ? "Bip001 R " : "Bip001 L ";
        const int base = int(b.size());
        b.push_back({n + "Thigh", 1, {s * 0.10f, 0.91f, 0}});
        b.push_back({n + "Calf", base, {s * 0.10f, 0.50f, 0}});
        b.push_back({n + "Foot", base + 1, {s * 0.10f, 0.09f, -0.01f}});
        b.push_back({n + "Toe0", base + 2, {s * 0.10f, 0.03f, 0.11f}});
    }
    b.push_back({"Bip001 R Wing", 4, {0.07f, 1.36f, -0.12f}});
    b.push_back({"Bip001 L Wing", 4, {-0.07f, 1.36f, -0.12f}});
    b.push_back({"Bip001 Ponytail1", 6, {0, 1.74f, -0.13f}});
    b.push_back({"Bip001 Ponytail2", int(b.size()) - 1, {0, 1.52f, -0.19f}});
    return b;
}

int boneIndex(const std::vector<Bone>& bones, const std::string& name) {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return int(i);
    std::fprintf(stderr, "figures: no bone \"%s\"\n", name.c_str());
    std::exit(1);
}

// ---- meshes ------------------------------------------------------------------------------------

struct Vertex {
    vec3 p, n;
    vec2 uv;
    int bone[2] = {0, 0};  // skeleton indices
    float weight[2] = {1, 0};
};

struct Part {
    std::string name;
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    // Adds a triangle that faces along `outward` (front faces run clockwise seen from outside in
    // the engine's space: cross(b - a, c - a) points out).
    void tri(unsigned a, unsigned b, unsigned c, vec3 outward) {
        const vec3 n = glm::cross(v[b].p - v[a].p, v[c].p - v[a].p);
        if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
};

struct Weights {
    int bone = 0, blendFrom = -1;  // blendFrom: the parent bone shared near the start
    int blendTo = -1;              // the child bone shared near the end
    float weightAt(float t, int& a, int& b, float& wb) const {
        a = bone;
        b = bone;
        wb = 0.0f;
        if (blendFrom >= 0 && t < 0.2f) {
            b = blendFrom;
            wb = 0.5f * (1.0f - t / 0.2f);
        } else if (blendTo >= 0 && t > 0.8f) {
            b = blendTo;
            wb = 0.5f * (t - 0.8f) / 0.2f;
        }
        return 1.0f - wb;
    }
};

// The share of the full tessellation that tubes and ellipsoids are made with: below 1 for the
// coarse stand-ins of a character's parts, drawn while it is small on the screen.
float gDetail = 1.0f;
int detailed(int n, int least) { return std::max(least, int(std::lround(float(n) * gDetail))); }

// A tapered tube from a to b (radii ra, rb, squashed by `flat` across its width), closed at both
// ends by a dome; u runs round it, v along it within [v0, v1].
void tube(Part& part, vec3 a, vec3 b, float ra, float rb, const Weights& w, float v0 = 0, float v1 = 1,
          vec2 flat = vec2(1.0f), int sides = 10, int rings = 5) {
    sides = detailed(sides, 4);
    rings = detailed(rings, 2);
    const vec3 axis = glm::normalize(b - a);
    const vec3 side0 = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, vec3(0, 1, 0)))
                                                : glm::normalize(glm::cross(axis, vec3(0, 0, 1)));
    const vec3 side1 = glm::cross(axis, side0);
    const float len = glm::length(b - a);
    // Rings: the dome at a (2 rings), the body, the dome at b (2 rings).
    struct Ring {
        float t;       // along the bone, 0..1, for weights
        vec3 centre;
        float radius;
        float bulge;   // 0 for the body, the dome's lean otherwise
    };
    std::vector<Ring> rs;
    const float capA = ra * 0.8f, capB = rb * 0.8f;
    rs.push_back({0, a - axis * capA * 0.95f, ra * 0.3f, -1});
    rs.push_back({0, a - axis * capA * 0.6f, ra * 0.8f, -1});
    for (int r = 0; r < rings; ++r) {
        const float t = float(r) / float(rings - 1);
        rs.push_back({t, glm::mix(a, b, t), glm::mix(ra, rb, t), 0});
    }
    rs.push_back({1, b + axis * capB * 0.6f, rb * 0.8f, 1});
    rs.push_back({1, b + axis * capB * 0.95f, rb * 0.3f, 1});
    const unsigned first = unsigned(part.v.size());
    for (size_t r = 0; r < rs.size(); ++r)
        for (int s = 0; s <= sides; ++s) {
            const float ang = 2.0f * pi * float(s) / float(sides);
            const vec3 dir = side0 * std::cos(ang) * flat.x + side1 * std::sin(ang) * flat.y;
            Vertex vx;
            vx.p = rs[r].centre + dir * rs[r].radius;
            vx.n = glm::normalize(glm::normalize(dir) + axis * rs[r].bulge * 0.8f);
            vx.uv = vec2(float(s) / float(sides), glm::mix(v0, v1, float(r) / float(rs.size() - 1)));
            int ba, bb;
            float wb;
            const float wa = w.weightAt(rs[r].t, ba, bb, wb);
            vx.bone[0] = ba;
            vx.bone[1] = bb;
            vx.weight[0] = wa;
            vx.weight[1] = wb;
            part.v.push_back(vx);
        }
    const unsigned row = unsigned(sides + 1);
    for (unsigned r = 0; r + 1 < rs.size(); ++r)
        for (unsigned s = 0; s < unsigned(sides); ++s) {
            const unsigned i0 = first + r * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            const vec3 out = part.v[i0].n + part.v[i3].n;
            part.tri(i0, i1, i3, out);
            part.tri(i0, i3, i2, out);
        }
    // The two tips.
    for (int end = 0; end < 2; ++end) {
        const Ring& r = end == 0 ? rs.front() : rs.back();
        Vertex tip = part.v[end == 0 ? first : first + unsigned(rs.size() - 1) * row];
        tip.p = r.centre + axis * (end == 0 ? -capA * 0.05f : capB * 0.05f);
        tip.n = end == 0 ? -axis : axis;
        tip.uv.x = 0.5f;
        const unsigned t = unsigned(part.v.size());
        part.v.push_back(tip);
        const unsigned ringStart = end == 0 ? first : first + unsigned(rs.size() - 1) * row;
        for (unsigned s = 0; s < unsigned(sides); ++s) part.tri(t, ringStart + s, ringStart + s + 1, tip.n);
    }
    (void)len;
}

// An ellipsoid around c; u runs round it from the back (the front at u = 0.5), v from top to
// bottom within [v0, v1].
void ellipsoid(Part& part, vec3 c, vec3 radii, int bone, float v0 = 0, float v1 = 1, int segments = 12,
               int rings = 8) {
    segments = detailed(segments, 8);
    rings = detailed(rings, 4);
    const unsigned first = unsigned(part.v.size());
    for (int r = 0; r <= rings; ++r) {
        const float th = pi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float ph = 2.0f * pi * float(s) / float(segments) - pi;  // -pi: the back
            const vec3 unit(std::sin(th) * std::sin(ph), std::cos(th), std::sin(th) * std::cos(ph));
            Vertex vx;
            vx.p = c + unit * radii;
            vx.n = glm::normalize(unit / radii);
            vx.uv = vec2(float(s) / float(segments), glm::mix(v0, v1, float(r) / float(rings)));
            vx.bone[0] = vx.bone[1] = bone;
            part.v.push_back(vx);
        }
    }
    const unsigned row = unsigned(segments + 1);
    for (unsigned r = 0; r < unsigned(rings); ++r)
        for (unsigned s = 0; s < unsigned(segments); ++s) {
            const unsigned i0 = first + r * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            const vec3 out = part.v[i0].p + part.v[i3].p - 2.0f * c;
            if (r > 0) part.tri(i0, i1, i3, out);
            if (r + 1 < unsigned(rings)) part.tri(i0, i3, i2, out);
        }
}

// ---- textures ----------------------------------------------------------------------------------

struct Picture {
    int w = 64, h = 64;
    std::vector<unsigned char> px;
    Picture(int width, int height, vec3 base) : w(width), h(height), px(size_t(width) * height * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, base);
    }
    void set(int x, int y, vec3 c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &px[(size_t(y) * w + x) * 4];
        for (int k = 0; k < 3; ++k) p[k] = (unsigned char)(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        p[3] = 255;
    }
    void each(const std::function<vec3(vec2 uv, vec3 was)>& f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &px[(size_t(y) * w + x) * 4];
                const vec3 was(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
                set(x, y, f(vec2((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)), was));
            }
    }
};

// ---- the parts ---------------------------------------------------------------------------------

struct Look {
    vec3 skin{0.96f, 0.80f, 0.68f};
    vec3 hair{0.30f, 0.16f, 0.20f};
    vec3 coat{0.82f, 0.28f, 0.34f};
    vec3 trim{0.95f, 0.78f, 0.30f};
    vec3 pants{0.20f, 0.24f, 0.42f};
    vec3 shoes{0.36f, 0.22f, 0.14f};
    vec3 wing{0.85f, 0.92f, 1.0f};
    vec3 eyes{0.12f, 0.12f, 0.18f};
    vec3 metal{0.30f, 0.31f, 0.36f};  // armour plates
    float build = 1.0f;  // widths
    // The head's size (head, face and hair about the head bone): a little larger than life on
    // the heroine and her outfits, so her face reads on a phone; life-size on the bosses.
    float head = 1.15f;
    // Gear over the body: 0 none, 1 armour (helmet with horns, pauldrons, breastplate, tassets),
    // 2 a long robe with a high collar.
    int gear = 0;
};

struct PartArt {
    Part mesh;
    Picture picture{64, 64, vec3(1)};
};

PartArt makePart(const std::string& kind, const std::vector<Bone>& sk, const Look& look, int variant) {
    auto B = [&](const std::string& n) { return boneIndex(sk, n); };
    auto at = [&](const std::string& n) { return sk[size_t(B(n))].at; };
    PartArt art;
    Part& m = art.mesh;
    Picture& pic = art.picture;
    const float k = look.build;
    if (kind == "Head") {
        pic = Picture(64, 64, look.skin);
        const float h = look.head;
        ellipsoid(m, at("Bip001 Head") + vec3(0, 0.13f, 0.005f) * h, vec3(0.12f, 0.145f, 0.13f) * k * h, B("Bip001 Head"));
        tube(m, at("Bip001 Neck") - vec3(0, 0.02f, 0), at("Bip001 Head") + vec3(0, 0.04f, 0), 0.048f * k, 0.045f * k,
             {B("Bip001 Neck"), B("Bip001 Spine2"), B("Bip001 Head")}, 0.9f, 1.0f);
        pic.each([&](vec2 uv, vec3 was) { return was * (0.95f + 0.05f * uv.y); });
    } else if (kind == "Face") {
        pic = Picture(64, 64, look.skin * 1.02f);
        // A shallow mask over the front of the head: large eyes with a highlight (they have to read
        // on a phone), brows, cheeks and a mouth.
        const float h = look.head;
        ellipsoid(m, at("Bip001 Head") + vec3(0, 0.125f, 0.045f) * h, vec3(0.095f, 0.10f, 0.095f) * k * h, B("Bip001 Head"));
        pic.each([&](vec2 uv, vec3 was) {
            for (float ex : {0.43f, 0.57f}) {
                const vec2 d = (uv - vec2(ex, 0.50f)) * vec2(1.0f, 0.55f);
                if (glm::length(d - vec2(0.008f, -0.01f)) < 0.011f) return vec3(1.0f);  // the highlight
                if (glm::length(d) < 0.042f) return glm::mix(look.eyes, look.eyes * 0.4f, std::clamp(0.5f - d.y * 20.0f, 0.0f, 1.0f));
                if (std::abs(uv.y - 0.405f + 0.3f * (uv.x - ex) * (uv.x - ex) * 40.0f) < 0.012f && std::abs(uv.x - ex) < 0.045f)
                    return look.hair * 0.8f;  // brows
            }
            if (std::abs(uv.y - 0.68f + 6.0f * (uv.x - 0.5f) * (uv.x - 0.5f)) < 0.012f && std::abs(uv.x - 0.5f) < 0.04f)
                return vec3(0.75f, 0.30f, 0.32f);  // a small smile
            if (glm::length((uv - vec2(0.39f, 0.6f)) * vec2(1.0f, 1.6f)) < 0.03f ||
                glm::length((uv - vec2(0.61f, 0.6f)) * vec2(1.0f, 1.6f)) < 0.03f)
                return glm::mix(was, vec3(0.95f, 0.55f, 0.58f), 0.6f);  // cheeks
            return was;
        });
    } else if (kind == "Hair") {
        pic = Picture(64, 64, look.hair);
        const float h = look.head;
        ellipsoid(m, at("Bip001 Head") + vec3(0, 0.16f, -0.01f) * h, vec3(0.132f, 0.13f, 0.142f) * k * h, B("Bip001 Head"), 0.0f,
                  variant == 4 ? 0.75f : 0.6f);
        tube(m, at("Bip001 Ponytail1"), at("Bip001 Ponytail2") + vec3(0, -0.12f, -0.03f), 0.05f, 0.03f,
             {B("Bip001 Ponytail1"), B("Bip001 Head"), B("Bip001 Ponytail2")});
        pic.each([&](vec2 uv, vec3 was) { return was * (0.85f + 0.15f * std::sin(uv.x * 60.0f)); });
    } else if (kind == "Body") {
        pic = Picture(64, 64, look.coat);
        // The torso follows the spine: its rings are shared out over the three spine bones.
        Part torso;
        tube(torso, at("Bip001 Spine") - vec3(0, 0.08f, 0), at("Bip001 Neck"), 0.15f * k, 0.16f * k,
             {B("Bip001 Spine")}, 0, 1, vec2(1.0f, 0.72f));
        for (Vertex& v : torso.v) {
            const float y = v.p.y;
            const int lo = y < 1.20f ? B("Bip001 Spine") : y < 1.36f ? B("Bip001 Spine1") : B("Bip001 Spine2");
            const int hi = y < 1.20f ? B("Bip001 Spine1") : B("Bip001 Spine2");
            const float t = y < 1.20f ? (y - 1.05f) / 0.15f : y < 1.36f ? (y - 1.20f) / 0.16f : 1.0f;
            v.bone[0] = lo;
            v.bone[1] = hi;
            v.weight[1] = std::clamp(t, 0.0f, 1.0f) * 0.5f;
            v.weight[0] = 1.0f - v.weight[1];
        }
        const unsigned base = unsigned(m.v.size());
        m.v.insert(m.v.end(), torso.v.begin(), torso.v.end());
        for (unsigned i : torso.idx) m.idx.push_back(base + i);
        for (const char* s : {"R", "L"}) {
            const std::string n = std::string("Bip001 ") + s + " ";
            tube(m, at(n + "UpperArm"), at(n + "Forearm"), 0.055f * k, 0.048f * k,
                 {B(n + "UpperArm"), B(n + "Clavicle"), B(n + "Forearm")});
        }
        pic.each([&](vec2 uv, vec3 was) {
            if (std::abs(uv.y - 0.72f) < 0.05f) return look.trim;  // a band at the waist
            if (uv.y > 0.9f && uv.y < 0.95f) return look.trim * 0.9f;  // the collar's edge
            if (variant == 4 && int(uv.x * 8.0f) % 2 == 0) return was * 0.8f;
            // A scatter of small flowers over the coat, and a soft shade down its sides.
            const vec2 cell = uv * vec2(6.0f, 8.0f);
            const vec2 in = cell - glm::floor(cell) - 0.5f;
            const float petal = std::abs(std::cos(std::atan2(in.y, in.x) * 2.5f)) * 0.22f + 0.08f;
            const float shade = 0.85f + 0.15f * std::cos((uv.x - 0.5f) * 2.0f * pi);
            if (variant != 4 && glm::length(in) < petal && uv.y < 0.66f) return glm::mix(was, look.trim, 0.45f) * shade;
            return was * shade;
        });
    } else if (kind == "Leg") {
        pic = Picture(64, 64, look.pants);
        ellipsoid(m, at("Bip001 Pelvis") - vec3(0, 0.03f, 0), vec3(0.165f, 0.11f, 0.12f) * k, B("Bip001 Pelvis"));
        for (const char* s : {"R", "L"}) {
            const std::string n = std::string("Bip001 ") + s + " ";
            tube(m, at(n + "Thigh"), at(n + "Calf"), 0.08f * k, 0.06f * k, {B(n + "Thigh"), B("Bip001 Pelvis"), B(n + "Calf")});
            tube(m, at(n + "Calf"), at(n + "Foot") + vec3(0, 0.04f, 0), 0.058f * k, 0.045f * k,
                 {B(n + "Calf"), B(n + "Thigh"), B(n + "Foot")});
        }
        pic.each([&](vec2 uv, vec3 was) { return std::abs(uv.x - 0.5f) < 0.02f ? was * 0.7f : was; });
    } else if (kind == "Hand") {
        pic = Picture(64, 64, look.skin);
        for (const char* s : {"R", "L"}) {
            const std::string n = std::string("Bip001 ") + s + " ";
            tube(m, at(n + "Forearm"), at(n + "Hand"), 0.045f * k, 0.036f * k,
                 {B(n + "Forearm"), B(n + "UpperArm"), B(n + "Hand")}, 0, 0.7f);
            ellipsoid(m, at(n + "Hand") - vec3(0, 0.06f, 0), vec3(0.035f, 0.065f, 0.045f) * k, B(n + "Hand"), 0.7f, 1.0f);
        }
        pic.each([&](vec2 uv, vec3 was) { return uv.y < 0.15f ? look.coat : was; });  // cuffs
    } else if (kind == "Foot") {
        pic = Picture(64, 64, look.shoes);
        for (const char* s : {"R", "L"}) {
            const std::string n = std::string("Bip001 ") + s + " ";
            ellipsoid(m, at(n + "Foot") + vec3(0, -0.03f, 0.05f), vec3(0.055f, 0.05f, 0.12f) * k, B(n + "Foot"));
        }
        pic.each([&](vec2 uv, vec3 was) { return uv.y > 0.8f ? vec3(0.15f) : was; });  // soles
    } else if (kind == "Wing") {
        pic = Picture(64, 64, look.wing);
        for (const char* s : {"R", "L"}) {
            const std::string n = std::string("Bip001 ") + s + " Wing";
            const float side = s[0] == 'R' ? 1.0f : -1.0f;
            ellipsoid(m, at(n) + vec3(side * 0.24f, 0.04f, -0.04f), vec3(0.24f, 0.17f, 0.018f), B(n));
        }
        pic.each([&](vec2 uv, vec3 was) { return glm::mix(was, vec3(0.6f, 0.75f, 1.0f), 0.5f * uv.y); });
    } else if (kind == "Armour") {
        // Dark plates with a red edge and gold rivets: a horned helmet, pauldrons on the upper
        // arms, a breastplate and tassets over the hips, each on the bone it rides.
        pic = Picture(64, 64, look.metal);
        ellipsoid(m, at("Bip001 Head") + vec3(0, 0.17f, -0.005f), vec3(0.15f, 0.14f, 0.16f) * k, B("Bip001 Head"), 0.0f, 0.55f);
        ellipsoid(m, at("Bip001 Head") + vec3(0, 0.12f, 0.10f), vec3(0.13f, 0.03f, 0.06f) * k, B("Bip001 Head"), 0.56f, 0.6f);
        for (float side : {1.0f, -1.0f}) {
            const vec3 root = at("Bip001 Head") + vec3(side * 0.13f, 0.2f, 0.0f) * k;
            const int head = B("Bip001 Head");
            tube(m, root, root + vec3(side * 0.12f, 0.06f, 0.03f) * k, 0.04f * k, 0.028f * k, {head}, 0.62f, 0.7f, vec2(1.0f), 6, 3);
            tube(m, root + vec3(side * 0.12f, 0.06f, 0.03f) * k, root + vec3(side * 0.17f, 0.22f, 0.06f) * k, 0.028f * k,
                 0.006f, {head}, 0.62f, 0.7f, vec2(1.0f), 6, 3);
            const std::string n = side > 0 ? "Bip001 R " : "Bip001 L ";
            ellipsoid(m, at(n + "UpperArm") + vec3(side * 0.02f, 0.03f, 0), vec3(0.12f, 0.09f, 0.12f) * k, B(n + "UpperArm"), 0.70f, 0.88f);
            ellipsoid(m, at(n + "Forearm") + vec3(0, -0.1f, 0), vec3(0.062f, 0.12f, 0.062f) * k, B(n + "Forearm"), 0.70f, 0.88f);
        }
        ellipsoid(m, at("Bip001 Spine2") + vec3(0, -0.04f, 0.03f), vec3(0.18f, 0.2f, 0.14f) * k, B("Bip001 Spine2"), 0.70f, 0.88f);
        tube(m, at("Bip001 Pelvis") + vec3(0, 0.04f, 0), at("Bip001 Pelvis") - vec3(0, 0.26f, 0), 0.18f * k, 0.23f * k,
             {B("Bip001 Pelvis")}, 0.88f, 1.0f, vec2(1.0f, 0.8f), 12, 3);
        pic.each([&](vec2 uv, vec3 was) {
            const float sheen = 0.75f + 0.35f * std::pow(std::abs(std::sin(uv.x * pi * 3.0f)), 3.0f);
            vec3 c = was * sheen;
            // Bands of the texture by part: the helmet (0-0.5) and its rim, the brow, the horns
            // (0.6-0.7), the plates (0.7-0.88) with their lower edges, the tassets and their hem.
            if (uv.y > 0.5f && uv.y < 0.56f) return look.trim;
            if (uv.y > 0.6f && uv.y < 0.7f) return vec3(0.92f, 0.88f, 0.80f) * (0.8f + 0.2f * uv.x);
            if (uv.y > 0.85f && uv.y < 0.88f) return look.trim;
            if (uv.y > 0.96f) return look.trim * 0.8f;
            const vec2 r = glm::fract(uv * vec2(12.0f, 48.0f)) - 0.5f;
            if (glm::length(r * vec2(1.0f, 0.35f)) < 0.12f && uv.y > 0.7f && uv.y < 0.85f) return vec3(0.9f, 0.72f, 0.3f);
            return c;
        });
    } else if (kind == "Robe") {
        // A long robe flaring from the waist to the ankles, and a high collar, with a gold hem and a
        // band of signs.
        pic = Picture(64, 64, look.coat);
        tube(m, at("Bip001 Pelvis") + vec3(0, 0.1f, 0), vec3(0, 0.12f, 0), 0.17f * k, 0.36f * k, {B("Bip001 Pelvis")}, 0.0f,
             0.8f, vec2(1.0f, 0.85f), 14, 5);
        tube(m, at("Bip001 Neck") - vec3(0, 0.06f, 0), at("Bip001 Neck") + vec3(0, 0.08f, -0.01f), 0.13f * k, 0.16f * k,
             {B("Bip001 Spine2")}, 0.82f, 1.0f, vec2(1.0f, 0.9f), 12, 2);
        pic.each([&](vec2 uv, vec3 was) {
            if (uv.y > 0.72f && uv.y < 0.8f) return look.trim;  // the hem
            if (uv.y > 0.6f && uv.y < 0.7f) {                    // a band of signs above it
                const vec2 r = glm::fract(uv * vec2(10.0f, 20.0f)) - 0.5f;
                if (std::abs(r.x) < 0.08f || (std::abs(r.y) < 0.1f && std::abs(r.x) < 0.3f)) return look.trim * 0.9f;
            }
            if (uv.y > 0.9f) return look.trim;  // the collar's rim
            return was * (0.8f + 0.2f * std::abs(std::sin(uv.x * pi * 7.0f)));  // folds
        });
    } else {
        std::fprintf(stderr, "figures: no part kind \"%s\"\n", kind.c_str());
        std::exit(1);
    }
    m.name = kind;
    return art;
}

// ---- clips -------------------------------------------------------------------------------------

struct Clip {
    std::string name;
    // By bone: keys of (time, Euler degrees applied z, x, y); and the root's positions.
    std::map<std::string, std::vector<std::pair<float, vec3>>> turns;
    std::vector<std::pair<float, vec3>> rootMoves;
};

quat euler(vec3 deg) {
    const vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, vec3(0, 1, 0)) * glm::angleAxis(r.x, vec3(1, 0, 0)) * glm::angleAxis(r.z, vec3(0, 0, 1));
}

// Arms hang at rest: +Z turns the right arm out to the side (-Z the left); -X swings a limb forward.
std::vector<Clip> clips() {
    std::vector<Clip> out;
    const vec3 rest(0.95f * 0.0f);
    (void)rest;
    auto both = [](Clip& c, const std::string& part, float t, vec3 right) {
        c.turns["Bip001 R " + part].push_back({t, right});
        c.turns["Bip001 L " + part].push_back({t, vec3(right.x, -right.y, -right.z)});
    };
    {
        Clip c{"idle", {}, {}};
        for (float t : {0.0f, 1.0f, 2.0f}) {
            const float s = t == 1.0f ? 1.0f : 0.0f;
            c.turns["Bip001 Spine1"].push_back({t, vec3(-2.0f * s, 0, 0)});
            c.turns["Bip001 Head"].push_back({t, vec3(3.0f * s, 0, 0)});
            both(c, "UpperArm", t, vec3(0, 0, 7.0f + 3.0f * s));
            both(c, "Forearm", t, vec3(-8.0f - 4.0f * s, 0, 0));
            c.rootMoves.push_back({t, vec3(0, 0.95f - 0.01f * s, 0)});
        }
        out.push_back(c);
    }
    {
        Clip c{"walk", {}, {}};
        const float len = 0.8f;
        for (int i = 0; i <= 8; ++i) {
            const float t = len * float(i) / 8.0f;
            const float ph = 2.0f * pi * float(i) / 8.0f;
            const float swing = std::sin(ph);
            c.turns["Bip001 R Thigh"].push_back({t, vec3(-28.0f * swing, 0, 0)});
            c.turns["Bip001 L Thigh"].push_back({t, vec3(28.0f * swing, 0, 0)});
            c.turns["Bip001 R Calf"].push_back({t, vec3(std::max(0.0f, 40.0f * std::sin(ph - 1.2f)), 0, 0)});
            c.turns["Bip001 L Calf"].push_back({t, vec3(std::max(0.0f, 40.0f * std::sin(ph + pi - 1.2f)), 0, 0)});
            c.turns["Bip001 R UpperArm"].push_back({t, vec3(22.0f * swing, 0, 6)});
            c.turns["Bip001 L UpperArm"].push_back({t, vec3(-22.0f * swing, 0, -6)});
            both(c, "Forearm", t, vec3(-15, 0, 0));
            c.turns["Bip001 Spine1"].push_back({t, vec3(-4, 6.0f * swing, 0)});
            c.rootMoves.push_back({t, vec3(0, 0.95f + 0.025f * std::abs(std::cos(ph)), 0)});
        }
        out.push_back(c);
    }
    {
        // A swing with weight: the arm drawn back and the body wound up, the strike at 0.3 s (when
        // the shot leaves), a follow-through past it and the recovery, the feet stepping into it.
        Clip c{"attack", {}, {}};
        const float ts[] = {0.0f, 0.16f, 0.3f, 0.38f, 0.6f};
        const float arm[] = {0.0f, 75.0f, -115.0f, -95.0f, 0.0f};
        const float fore[] = {-15.0f, -70.0f, -8.0f, -20.0f, -15.0f};
        const float twist[] = {0.0f, -30.0f, 28.0f, 36.0f, 0.0f};
        const float lean[] = {0.0f, 6.0f, -14.0f, -10.0f, 0.0f};
        const float step[] = {0.0f, 8.0f, -22.0f, -18.0f, 0.0f};
        const float dip[] = {0.0f, -0.02f, -0.06f, -0.05f, 0.0f};
        for (int i = 0; i < 5; ++i) {
            c.turns["Bip001 R UpperArm"].push_back({ts[i], vec3(arm[i], 0, 10)});
            c.turns["Bip001 R Forearm"].push_back({ts[i], vec3(fore[i], 0, 0)});
            c.turns["Bip001 L UpperArm"].push_back({ts[i], vec3(-0.3f * arm[i], 0, -12.0f - 0.1f * std::abs(arm[i]))});
            c.turns["Bip001 Spine1"].push_back({ts[i], vec3(lean[i], twist[i], 0)});
            c.turns["Bip001 Head"].push_back({ts[i], vec3(-0.4f * lean[i], -0.5f * twist[i], 0)});
            c.turns["Bip001 R Thigh"].push_back({ts[i], vec3(step[i], 0, 0)});
            c.turns["Bip001 R Calf"].push_back({ts[i], vec3(-0.8f * step[i], 0, 0)});
            c.turns["Bip001 L Thigh"].push_back({ts[i], vec3(-0.4f * step[i], 0, 0)});
            c.rootMoves.push_back({ts[i], vec3(0, 0.95f + dip[i], 0.4f * -dip[i])});
        }
        out.push_back(c);
    }
    {
        Clip c{"jump", {}, {}};
        const float ts[] = {0.0f, 0.15f, 0.45f, 0.8f};
        const float crouch[] = {0.0f, 1.0f, -0.3f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            both(c, "Thigh", ts[i], vec3(-45.0f * std::max(crouch[i], 0.0f) - 20.0f * (i == 2), 0, 0));
            both(c, "Calf", ts[i], vec3(70.0f * std::max(crouch[i], 0.0f) + 30.0f * (i == 2), 0, 0));
            both(c, "UpperArm", ts[i], vec3(0, 0, i == 2 ? 150.0f : 10.0f + 20.0f * crouch[i]));
            c.rootMoves.push_back({ts[i], vec3(0, 0.95f - 0.18f * std::max(crouch[i], 0.0f), 0)});
        }
        out.push_back(c);
    }
    {
        Clip c{"defend", {}, {}};
        for (float t : {0.0f, 0.2f, 0.5f}) {
            const float s = t > 0.0f ? 1.0f : 0.0f;
            c.turns["Bip001 L UpperArm"].push_back({t, vec3(-75.0f * s, 0, -10.0f - 20.0f * s)});
            c.turns["Bip001 L Forearm"].push_back({t, vec3(-60.0f * s, 0, 0)});
            c.turns["Bip001 R UpperArm"].push_back({t, vec3(-20.0f * s, 0, 12)});
            both(c, "Thigh", t, vec3(-15.0f * s, 0, 4.0f * s));
            both(c, "Calf", t, vec3(25.0f * s, 0, 0));
            c.rootMoves.push_back({t, vec3(0, 0.95f - 0.05f * s, 0)});
        }
        out.push_back(c);
    }
    {
        // Struck: a jolt back at once (head and chest thrown back, arms flung out, a half step
        // back), then a slower return.
        Clip c{"hit", {}, {}};
        const float ts[] = {0.0f, 0.06f, 0.2f, 0.4f};
        const float jolt[] = {0.0f, 1.0f, 0.4f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            const float s = jolt[i];
            c.turns["Bip001 Spine1"].push_back({ts[i], vec3(22.0f * s, 0, 6.0f * s)});
            c.turns["Bip001 Head"].push_back({ts[i], vec3(20.0f * s, 0, -8.0f * s)});
            both(c, "UpperArm", ts[i], vec3(25.0f * s, 0, 8.0f + 35.0f * s));
            both(c, "Forearm", ts[i], vec3(-30.0f * s, 0, 0));
            c.turns["Bip001 L Thigh"].push_back({ts[i], vec3(15.0f * s, 0, 0)});
            c.turns["Bip001 L Calf"].push_back({ts[i], vec3(20.0f * s, 0, 0)});
            c.rootMoves.push_back({ts[i], vec3(0, 0.95f - 0.04f * s, -0.12f * s)});
        }
        out.push_back(c);
    }
    {
        // A fall with weight: the knees give first, the body topples forward, lands hard with a
        // small bounce and settles, arms flung out (the pose at the end is the one the game and
        // its checks know: laid a metre away from standing).
        Clip c{"death", {}, {}};
        const float ts[] = {0.0f, 0.22f, 0.55f, 0.8f, 0.92f, 1.2f};
        const float fall[] = {0.0f, 0.08f, 0.55f, 1.02f, 0.95f, 1.0f};
        const float knees[] = {0.0f, 1.0f, 0.7f, 0.1f, 0.2f, 0.0f};
        const float drop[] = {0.0f, 0.16f, 0.45f, 0.82f, 0.76f, 0.8f};
        for (int i = 0; i < 6; ++i) {
            c.turns["Bip001"].push_back({ts[i], vec3(-82.0f * fall[i], 0, 0)});
            both(c, "Thigh", ts[i], vec3(-20.0f * fall[i] - 35.0f * knees[i], 0, 6.0f * fall[i]));
            both(c, "Calf", ts[i], vec3(60.0f * knees[i], 0, 0));
            both(c, "UpperArm", ts[i], vec3(-30.0f * knees[i], 0, 8.0f + 62.0f * fall[i]));
            c.turns["Bip001 Spine1"].push_back({ts[i], vec3(-18.0f * knees[i], 0, 0)});
            c.turns["Bip001 Head"].push_back({ts[i], vec3(-10.0f * fall[i] + 15.0f * knees[i], 20.0f * fall[i], 0)});
            c.rootMoves.push_back({ts[i], vec3(0, 0.95f - drop[i], -0.5f * std::min(fall[i], 1.0f))});
        }
        out.push_back(c);
    }
    {
        // A win: a crouch, a hop with both arms thrown up, the landing, then one fist raised high
        // and the other hand on the hip, held.
        Clip c{"victory", {}, {}};
        const float ts[] = {0.0f, 0.2f, 0.45f, 0.7f, 0.95f, 1.2f};
        const float crouch[] = {0.0f, 1.0f, -0.2f, 0.6f, 0.0f, 0.0f};
        const float lift[] = {0.0f, -0.12f, 0.16f, -0.07f, 0.0f, 0.0f};
        const float rightArm[] = {10.0f, -10.0f, 150.0f, 140.0f, 168.0f, 165.0f};
        const float leftArm[] = {10.0f, -10.0f, 150.0f, 90.0f, 35.0f, 32.0f};
        for (int i = 0; i < 6; ++i) {
            const float k = std::max(crouch[i], 0.0f);
            both(c, "Thigh", ts[i], vec3(-40.0f * k + 10.0f * (crouch[i] < 0.0f), 0, 0));
            both(c, "Calf", ts[i], vec3(65.0f * k + 15.0f * (crouch[i] < 0.0f), 0, 0));
            c.turns["Bip001 R UpperArm"].push_back({ts[i], vec3(0, 0, rightArm[i])});
            c.turns["Bip001 L UpperArm"].push_back({ts[i], vec3(i >= 4 ? 15.0f : 0.0f, 0, -leftArm[i])});
            c.turns["Bip001 R Forearm"].push_back({ts[i], vec3(i >= 4 ? -25.0f : 0.0f, 0, 0)});
            c.turns["Bip001 L Forearm"].push_back({ts[i], vec3(i >= 4 ? -110.0f : 0.0f, 0, 0)});
            c.turns["Bip001 Spine1"].push_back({ts[i], vec3(12.0f * k - 6.0f * (i == 2), i >= 4 ? -10.0f : 0.0f, 0)});
            c.turns["Bip001 Head"].push_back({ts[i], vec3(i >= 2 ? -14.0f : 6.0f * k, 0, 0)});
            c.rootMoves.push_back({ts[i], vec3(0, 0.95f + lift[i], 0)});
        }
        out.push_back(c);
    }
    return out;
}

// ---- the glTF writer ---------------------------------------------------------------------------

using artout::mirror;
quat mirror(quat q) { return quat(q.w, q.x, -q.y, -q.z); }

struct Gltf : artout::GltfFile {
    std::string name;  // file stem
    std::vector<std::pair<std::string, Picture>> pictures;

    Gltf() {
        j["asset"] = {{"version", "2.0"}, {"generator", "figures"}};
        for (const char* k : {"nodes", "meshes", "skins", "accessors", "bufferViews", "materials", "textures",
                              "images", "samplers", "animations"})
            j[k] = json::array();
        j["samplers"].push_back({{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33071}, {"wrapT", 33071}});
    }
    int floats(const std::vector<float>& v, size_t per, const char* type, int target = 0, bool bounds = false) {
        json extra = json::object();
        if (bounds) {
            std::vector<float> lo(per, 1e30f), hi(per, -1e30f);
            for (size_t i = 0; i < v.size(); ++i) {
                lo[i % per] = std::min(lo[i % per], v[i]);
                hi[i % per] = std::max(hi[i % per], v[i]);
            }
            extra = {{"min", lo}, {"max", hi}};
        }
        return accessor(v.data(), v.size() * sizeof(float), v.size() / per, 5126, type, target, extra);
    }
    int material(const std::string& materialName, const Picture& pic) {
        pictures.push_back({name + "_" + materialName + ".png", pic});
        j["images"].push_back({{"uri", pictures.back().first}});
        j["textures"].push_back({{"source", j["images"].size() - 1}, {"sampler", 0}});
        j["materials"].push_back({{"name", materialName},
                                  {"pbrMetallicRoughness",
                                   {{"baseColorTexture", {{"index", j["textures"].size() - 1}}},
                                    {"metallicFactor", 0.0},
                                    {"roughnessFactor", 1.0}}}});
        return int(j["materials"].size() - 1);
    }
    int node(json n) {
        j["nodes"].push_back(std::move(n));
        return int(j["nodes"].size() - 1);
    }
    // The skeleton's nodes (parents before children); returns the node index of each bone.
    std::vector<int> bones(const std::vector<Bone>& sk) {
        std::vector<int> nodes;
        for (size_t i = 0; i < sk.size(); ++i) {
            const vec3 local = sk[i].parent >= 0 ? sk[i].at - sk[size_t(sk[i].parent)].at : sk[i].at;
            const vec3 t = mirror(local);
            nodes.push_back(node({{"name", sk[i].name}, {"translation", {t.x, t.y, t.z}}}));
        }
        for (size_t i = 0; i < sk.size(); ++i)
            if (sk[i].parent >= 0) j["nodes"][size_t(nodes[size_t(sk[i].parent)])]["children"].push_back(nodes[i]);
        return nodes;
    }
    // The mesh of a part, its bones named by their places in the skin (`slot` by skeleton bone).
    int partMesh(const std::string& meshName, const Part& p, int materialIndex, const std::vector<int>& slot) {
        std::vector<float> pos, nrm, uv, wts;
        std::vector<unsigned short> jnt;
        for (const Vertex& v : p.v) {
            const vec3 a = mirror(v.p), n = mirror(v.n);
            pos.insert(pos.end(), {a.x, a.y, a.z});
            nrm.insert(nrm.end(), {n.x, n.y, n.z});
            uv.insert(uv.end(), {v.uv.x, v.uv.y});
            const int b0 = slot[size_t(v.bone[0])], b1 = slot[size_t(v.bone[1])];
            if (b0 < 0 || b1 < 0) {
                std::fprintf(stderr, "figures: part %s uses a bone its skin lacks\n", meshName.c_str());
                std::exit(1);
            }
            jnt.insert(jnt.end(), {(unsigned short)b0, (unsigned short)b1, 0, 0});
            wts.insert(wts.end(), {v.weight[0], v.weight[1], 0.0f, 0.0f});
        }
        // Mirrored, so the turn of every triangle flips.
        std::vector<unsigned> idx = p.idx;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
        json attrs = {{"POSITION", floats(pos, 3, "VEC3", 34962, true)},
                      {"NORMAL", floats(nrm, 3, "VEC3", 34962)},
                      {"TEXCOORD_0", floats(uv, 2, "VEC2", 34962)},
                      {"JOINTS_0", accessor(jnt.data(), jnt.size() * 2, jnt.size() / 4, 5123, "VEC4", 34962)},
                      {"WEIGHTS_0", floats(wts, 4, "VEC4", 34962)}};
        const int indices = accessor(idx.data(), idx.size() * 4, idx.size(), 5125, "SCALAR", 34963);
        j["meshes"].push_back({{"name", meshName},
                               {"primitives", {{{"attributes", attrs}, {"indices", indices}, {"material", materialIndex}}}}});
        return int(j["meshes"].size() - 1);
    }
    // A skin over `used` skeleton bones (in that order) and a mesh of the part bound to it.
    // `coarse`: a stand-in of the same part with fewer triangles, drawn while the part's bounds
    // span fewer than `coarseBelow` pixels of the screen's height (the mesh's "lods" extra).
    int skinnedPart(const std::string& nodeName, const Part& p, int materialIndex, const std::vector<Bone>& sk,
                    const std::vector<int>& boneNodes, const std::vector<int>& used, const Part* coarse = nullptr,
                    float coarseBelow = 0.0f) {
        std::vector<int> slot(sk.size(), -1);
        for (size_t i = 0; i < used.size(); ++i) slot[size_t(used[i])] = int(i);
        const int mesh = partMesh(nodeName, p, materialIndex, slot);
        if (coarse) {
            const int lod = partMesh(nodeName + " coarse", *coarse, materialIndex, slot);
            j["meshes"][size_t(mesh)]["extras"] = {{"lods", {{{"mesh", lod}, {"belowPixels", coarseBelow}}}}};
        }
        std::vector<float> ibm;
        json joints = json::array();
        for (int b : used) {
            const vec3 w = mirror(sk[size_t(b)].at);
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -w.x, -w.y, -w.z, 1};
            ibm.insert(ibm.end(), m, m + 16);
            joints.push_back(boneNodes[size_t(b)]);
        }
        j["skins"].push_back({{"name", nodeName + " skin"},
                              {"joints", joints},
                              {"skeleton", boneNodes[0]},
                              {"inverseBindMatrices", floats(ibm, 16, "MAT4")}});
        return node({{"name", nodeName}, {"mesh", mesh}, {"skin", j["skins"].size() - 1}});
    }
    void animation(const Clip& c, const std::vector<Bone>& sk, const std::vector<int>& boneNodes) {
        json channels = json::array(), samplers = json::array();
        auto add = [&](int nodeIndex, const char* path, const std::vector<float>& times, const std::vector<float>& values,
                       size_t per, const char* type) {
            const int in = floats(times, 1, "SCALAR", 0, true);
            const int out = floats(values, per, type);
            samplers.push_back({{"input", in}, {"output", out}, {"interpolation", "LINEAR"}});
            channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", nodeIndex}, {"path", path}}}});
        };
        for (const auto& [bone, keys] : c.turns) {
            std::vector<float> times, values;
            for (const auto& [t, deg] : keys) {
                const quat q = mirror(euler(deg));
                times.push_back(t);
                values.insert(values.end(), {q.x, q.y, q.z, q.w});
            }
            add(boneNodes[size_t(boneIndex(sk, bone))], "rotation", times, values, 4, "VEC4");
        }
        if (!c.rootMoves.empty()) {
            std::vector<float> times, values;
            for (const auto& [t, p] : c.rootMoves) {
                const vec3 m = mirror(p);
                times.push_back(t);
                values.insert(values.end(), {m.x, m.y, m.z});
            }
            add(boneNodes[0], "translation", times, values, 3, "VEC3");
        }
        j["animations"].push_back({{"name", c.name}, {"channels", channels}, {"samplers", samplers}});
    }
    bool write(const std::filesystem::path& folder, std::string& error) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot make " + folder.string() + ": " + ec.message();
            return false;
        }
        for (const char* k : {"skins", "animations", "images", "textures", "materials"})
            if (j[k].empty()) j.erase(k);
        if (!j.contains("images")) j.erase("samplers");
        if (!GltfFile::write(folder, name, 1, error)) return false;
        for (const auto& [file, pic] : pictures)
            if (!artout::writePng(folder / file, pic.w, pic.h, 4, pic.px.data(), error)) return false;
        return true;
    }
};

std::vector<int> usedBones(const Part& p, const std::vector<Bone>& sk) {
    std::vector<bool> used(sk.size(), false);
    for (const Vertex& v : p.v) {
        used[size_t(v.bone[0])] = true;
        if (v.weight[1] > 0.0f) used[size_t(v.bone[1])] = true;
    }
    std::vector<int> out;
    for (size_t i = 0; i < sk.size(); ++i)
        if (used[i]) out.push_back(int(i));
    return out;
}

std::vector<int> allBones(const std::vector<Bone>& sk) {
    std::vector<int> out;
    for (size_t i = 0; i < sk.size(); ++i) out.push_back(int(i));
    return out;
}

const char* kKinds[] = {"Head", "Face", "Hair", "Body", "Leg", "Hand", "Foot", "Wing"};

// A whole character: one skin over the skeleton shared by every part, and the clips.
bool character(const std::filesystem::path& folder, const std::string& name, const Look& look, bool wings,
               std::string& error) {
    const std::vector<Bone> sk = skeleton();
    Gltf g;
    g.name = name;
    const std::vector<int> boneNodes = g.bones(sk);
    json sceneNodes = {boneNodes[0]};
    std::vector<std::string> kinds(std::begin(kKinds), std::end(kKinds));
    if (look.gear == 1) kinds.push_back("Armour");
    if (look.gear == 2) kinds.push_back("Robe");
    for (const std::string& kind : kinds) {
        if (!wings && kind == "Wing") continue;
        PartArt a = makePart(kind, sk, look, 3);
        // Half the tessellation while the figure's bounds span fewer than 150 pixels (some 120
        // of its height): the crowd behind the player seen from the stage's camera.
        gDetail = 0.5f;
        const PartArt coarse = makePart(kind, sk, look, 3);
        gDetail = 1.0f;
        const int mat = g.material(kind, a.picture);
        sceneNodes.push_back(g.skinnedPart(kind, a.mesh, mat, sk, boneNodes, allBones(sk), &coarse.mesh, 150.0f));
    }
    // Parts share one skin: keep the first and point every mesh node at it.
    for (auto& n : g.j["nodes"])
        if (n.contains("skin")) n["skin"] = 0;
    while (g.j["skins"].size() > 1) g.j["skins"].erase(g.j["skins"].size() - 1);
    for (const Clip& c : clips()) g.animation(c, sk, boneNodes);
    g.j["scenes"] = json::array({{{"nodes", sceneNodes}}});
    g.j["scene"] = 0;
    return g.write(folder, error);
}

// One part on its own copy of the bones it uses (with their parents up to the root, so they keep
// their places), as the atlas combiner loads it.
bool partFile(const std::filesystem::path& folder, const std::string& kind, const std::string& nodeName,
              const Look& look, int variant, std::string& error) {
    const std::vector<Bone> sk = skeleton();
    Gltf g;
    g.name = "M";
    const std::vector<int> boneNodes = g.bones(sk);
    PartArt a = makePart(kind, sk, look, variant);
    const int mat = g.material(kind, a.picture);
    const int n = g.skinnedPart(nodeName, a.mesh, mat, sk, boneNodes, usedBones(a.mesh, sk));
    g.j["scenes"] = json::array({{{"nodes", {boneNodes[0], n}}}});
    g.j["scene"] = 0;
    return g.write(folder, error);
}

// The library's second outfit (items 004).
Look secondLook() {
    Look b;
    b.coat = vec3(0.25f, 0.55f, 0.35f);
    b.trim = vec3(0.9f, 0.9f, 0.85f);
    b.hair = vec3(0.85f, 0.70f, 0.35f);
    b.pants = vec3(0.45f, 0.30f, 0.22f);
    b.shoes = vec3(0.12f, 0.12f, 0.14f);
    b.skin = vec3(0.88f, 0.70f, 0.58f);
    return b;
}

// The part library: items by kind, each a renderer named kind-item, all hidden under one root.
bool library(const std::filesystem::path& folder, std::string& error) {
    const std::vector<Bone> sk = skeleton();
    Gltf g;
    g.name = "FemaleSource";
    const std::vector<int> boneNodes = g.bones(sk);
    json sceneNodes = {boneNodes[0]};
    Look a, b = secondLook();
    (void)b;
    const std::pair<const char*, const char*> kinds[] = {{"coat", "Body"}, {"head", "Head"}, {"hair", "Hair"},
                                                         {"pant", "Leg"},  {"foot", "Foot"}, {"hand", "Hand"}};
    for (const auto& [kind, shape] : kinds)
        for (int item : {3, 4}) {
            char nm[32];
            std::snprintf(nm, sizeof nm, "%s-%03d", kind, item);
            PartArt art = makePart(shape, sk, item == 3 ? a : b, item);
            const int mat = g.material(nm, art.picture);
            sceneNodes.push_back(g.skinnedPart(nm, art.mesh, mat, sk, boneNodes, usedBones(art.mesh, sk)));
        }
    g.j["scenes"] = json::array({{{"nodes", sceneNodes}}});
    g.j["scene"] = 0;
    return g.write(folder, error);
}

// The bare skeleton (with the clips, so that a dressed figure can move).
bool bareSkeleton(const std::filesystem::path& folder, std::string& error) {
    const std::vector<Bone> sk = skeleton();
    Gltf g;
    g.name = "targetmodel";
    const std::vector<int> boneNodes = g.bones(sk);
    for (const Clip& c : clips()) g.animation(c, sk, boneNodes);
    g.j["scenes"] = json::array({{{"nodes", {boneNodes[0]}}}});
    g.j["scene"] = 0;
    return g.write(folder, error);
}

}  // namespace
}  // namespace figures

int main(int argc, char** argv) {
    using namespace figures;
    std::filesystem::path dir;
    if (const int exit = artout::outFolder(argc, argv, "figures", kUsage, dir); exit >= 0) return exit;
    std::string error;
    const std::filesystem::path girl = dir / "Model/Player/GirlPlayer";
    Look player;
    bool ok = character(girl, "Girl", player, true, error);
    // The nine slots' parts (slot 3 has none).
    const std::pair<const char*, const char*> slots[] = {{"Head", "Head0000"}, {"Face", "Face0000"},
                                                         {"Hair", "Hair0000"}, {"Body", "Body0000"},
                                                         {"Leg", "Leg0000"},   {"Hand", "Hand0000"},
                                                         {"Foot", "Foot0000"}, {"Wing", "Wing0001"}};
    for (const auto& [kind, item] : slots)
        ok = ok && partFile(girl / kind / item, kind, item, player, 3, error);
    // The clothes pickup's coat.
    ok = ok && partFile(dir / "Model/Clothes/Coat0004", "Body", "coat-004", secondLook(), 4, error);
    Look warrior;
    warrior.skin = vec3(0.35f, 0.33f, 0.36f);
    warrior.hair = vec3(0.08f, 0.08f, 0.1f);
    warrior.coat = vec3(0.12f, 0.12f, 0.15f);
    warrior.trim = vec3(0.75f, 0.15f, 0.12f);
    warrior.pants = vec3(0.18f, 0.16f, 0.2f);
    warrior.shoes = vec3(0.1f, 0.1f, 0.1f);
    warrior.eyes = vec3(1.0f, 0.2f, 0.1f);
    warrior.metal = vec3(0.28f, 0.29f, 0.34f);
    warrior.build = 1.35f;
    warrior.gear = 1;
    warrior.head = 1.0f;
    ok = ok && character(dir / "Model/Boss", "BlackWarrior", warrior, false, error);
    Look skill;
    skill.skin = vec3(0.55f, 0.75f, 0.85f);
    skill.hair = vec3(0.9f, 0.9f, 1.0f);
    skill.coat = vec3(0.35f, 0.2f, 0.6f);
    skill.trim = vec3(0.3f, 0.9f, 0.95f);
    skill.pants = vec3(0.2f, 0.12f, 0.35f);
    skill.wing = vec3(0.6f, 0.3f, 0.9f);
    skill.eyes = vec3(0.9f, 1.0f, 0.3f);
    skill.build = 1.2f;
    skill.gear = 2;
    skill.head = 1.0f;
    ok = ok && character(dir / "Model/Boss", "SkillBoss", skill, true, error);
    ok = ok && library(dir, error);
    ok = ok && bareSkeleton(dir, error);
    if (!ok) {
        std::fprintf(stderr, "figures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
