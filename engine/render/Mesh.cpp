#include "render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "core/Log.h"

namespace eng {

// The count is taken at the time of the call, so the indices must be complete first. Existing
// sub-meshes are left as they are.
void Mesh::ensureSubMesh() {
    if (subMeshes.empty()) subMeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
}

// Sums the face normals at each vertex and then normalises the sums. Triangles with an index past
// the positions are passed over, as are one or two leftover indices at the end.
void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product's length is twice the triangle's area, so bigger faces weigh more.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        const float len = glm::length(n);
        // A vertex that no face touches, or whose faces cancel out, has a zero sum; it points up
        // instead of being divided by zero.
        n = len > 0.0f ? n / len : Vec3(0, 1, 0);
    }
    markChanged();
}

// Returns the first problem found as text, or an empty string when there is none. An empty channel
// passes, since channels are optional; one that is present needs exactly one element per position.
std::string Mesh::validate() const {
    const size_t n = positions.size();
    auto check = [n](const char* what, size_t count) -> std::string {
        if (count != 0 && count != n)
            return std::string(what) + ": " + std::to_string(count) + " for " + std::to_string(n) + " positions";
        return "";
    };
    for (std::string e : {check("normals", normals.size()), check("uvs", uvs.size()), check("colors", colors.size()),
                          check("bone weights", boneWeights.size())})
        if (!e.empty()) return e;
    if (indices.size() % 3 != 0) return "indices: " + std::to_string(indices.size()) + " is not a whole number of triangles";
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= n)
            return "index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", past the " +
                   std::to_string(n) + " positions";
    // The start is widened to size_t before adding. In 32 bits, a start of 4294967295 with a count
    // of 2 would wrap round to 1 and pass.
    for (size_t s = 0; s < subMeshes.size(); ++s)
        if (size_t(subMeshes[s].indexStart) + subMeshes[s].indexCount > indices.size())
            return "sub-mesh " + std::to_string(s) + " reaches past the index list";
    return "";
}

Vec3 Mesh::boundsMin() const {
    // Starting from the largest float lets the first position replace it on every axis; a mesh
    // without positions reports zero instead of that start value.
    Vec3 m(std::numeric_limits<float>::max());
    for (const Vec3& p : positions) m = glm::min(m, p);
    return positions.empty() ? Vec3(0.0f) : m;
}

Vec3 Mesh::boundsMax() const {
    // lowest() is the most negative float. min() is the smallest positive one and would win over a
    // mesh lying wholly in negative coordinates.
    Vec3 m(std::numeric_limits<float>::lowest());
    for (const Vec3& p : positions) m = glm::max(m, p);
    return positions.empty() ? Vec3(0.0f) : m;
}

// ---- primitives --------------------------------------------------------------------------------

namespace primitives {
namespace {
constexpr float kPi = 3.14159265358979f;

void finish(Mesh& m, const char* name) {
    m.name = name;
    m.colors.clear();
    // Has to come after the builder has written its indices, because the sub-mesh takes its length
    // from them.
    m.ensureSubMesh();
}

// A latitude-longitude surface of revolution about +Y: ring r (0 at the top) has radius and height
// given by `shape`. Used for the sphere and, with its halves pulled apart, the capsule.
template <class F>
void revolve(Mesh& m, int segments, int rings, F&& shape) {
    // Both loops include their end value. The last column repeats the first one's position with u
    // = 1, so the texture can close without running backwards; 4 segments and 2 rings give 3 lines
    // of 5 vertices.
    for (int r = 0; r <= rings; ++r) {
        Vec3 ringPos, ringNormal;
        float v = float(r) / float(rings);
        // `shape` gets v by reference and may replace it, so it runs before the uvs are written.
        shape(r, ringPos, ringNormal, v);
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / float(segments);
            const float a = u * 2.0f * kPi;
            const float ca = std::cos(a), sa = std::sin(a);
            m.positions.push_back({ringPos.x * sa, ringPos.y, ringPos.x * ca});
            m.normals.push_back(glm::normalize(Vec3(ringNormal.x * sa, ringNormal.y, ringNormal.x * ca)));
            m.uvs.push_back({u, 1.0f - v});
        }
    }
    const int stride = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // i0 and i1 are neighbours on one ring, i2 and i3 lie below them. With 4 segments the
            // stride is 5, so r = 1, s = 2 gives 7, 8, 12 and 13, and the triangles (7, 12, 8) and
            // (8, 12, 13), whose cross products point outward.
            const std::uint32_t i0 = r * stride + s, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            m.indices.insert(m.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
}
}  // namespace

MeshPtr box(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    const Vec3 h = size * 0.5f;
    // Each face: its normal and two axes spanning it, so that (u x v) points along the normal.
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    // Every face has four vertices of its own, 24 in all, because a corner shared between faces
    // could hold only one normal.
    for (const auto& f : faces) {
        const std::uint32_t base = static_cast<std::uint32_t>(m->positions.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& c : corners) {
            // The sum is a corner of a cube reaching from -1 to 1, which h then stretches. For
            // size (2, 4, 6), the first corner of the +X face is (1, -1, 1) times (1, 2, 3), that
            // is (1, -2, 3).
            m->positions.push_back((f[0] + f[1] * c.x + f[2] * c.y) * h);
            m->normals.push_back(f[0]);
            m->uvs.push_back((c + 1.0f) * 0.5f);
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    finish(*m, "Box");
    return m;
}

namespace {
MeshPtr sphereOnly(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    // Fewer than 3 segments or 2 rings would enclose no volume, so smaller requests are raised.
    // The lambda below captures the raised ring count.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    revolve(*m, segments, rings, [&](int r, Vec3& pos, Vec3& normal, float&) {
        // phi runs from 0 at the top to pi at the bottom; with 4 rings, r = 2 gives half of pi,
        // where the normal is level and the ring is widest.
        const float phi = kPi * float(r) / float(rings);
        normal = {std::sin(phi), std::cos(phi), 0};
        pos = normal * radius;
    });
    finish(*m, "Sphere");
    return m;
}
MeshPtr capsuleOnly(float radius, float height, int segments, int rings);

// Stand-ins with about a half and a quarter of the segments, for spheres under 96 and 32 pixels.
void addLods(Mesh& m, int segments, const std::function<MeshPtr(int)>& make) {
    if (segments >= 12) m.lods.push_back({96.0f, make(std::max(segments / 2, 6))});
    if (segments >= 8) m.lods.push_back({32.0f, make(std::max(segments / 4, 4))});
}
}  // namespace

MeshPtr sphere(float radius, int segments, int rings) {
    MeshPtr m = sphereOnly(radius, segments, rings);
    addLods(*m, segments, [&](int s) { return sphereOnly(radius, s, std::max(rings * s / std::max(segments, 1), 3)); });
    return m;
}

MeshPtr capsule(float radius, float height, int segments, int rings) {
    MeshPtr m = capsuleOnly(radius, height, segments, rings);
    addLods(*m, segments, [&](int s) { return capsuleOnly(radius, height, s, std::max(rings * s / std::max(segments, 1), 2)); });
    return m;
}

namespace {
MeshPtr capsuleOnly(float radius, float height, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Height counts the caps: height 2 with radius 0.5 leaves 0.5 on each side of the centre. A
    // height under twice the radius gives 0, and the shape becomes a sphere of that radius.
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
    // 2 * rings + 1 latitude lines: the top cap's, then the bottom cap's shifted down; the band
    // between the two equators is the cylinder.
    const int total = 2 * rings + 1;
    revolve(*m, segments, total, [&](int r, Vec3& pos, Vec3& normal, float& v) {
        const bool top = r <= rings;
        const float phi = top ? 0.5f * kPi * float(r) / float(rings) : 0.5f * kPi * float(r - 1) / float(rings);
        normal = {std::sin(phi), std::cos(phi), 0};
        pos = normal * radius + Vec3(0, top ? half : -half, 0);
        // v follows the height instead of the ring number, so the texture is not squeezed into the
        // caps. At height 2, y = 1 gives 0 and y = -1 gives 1. The lower limit avoids dividing by
        // a height of zero.
        v = 0.5f - pos.y / std::max(height, 1e-6f);
    });
    finish(*m, "Capsule");
    return m;
}
}  // namespace

MeshPtr plane(float size, int divisions) {
    auto m = std::make_shared<Mesh>();
    divisions = std::max(divisions, 1);
    // A side with n divisions needs n + 1 vertices: 2 divisions make 9 vertices and 8 triangles,
    // centred on the origin at y = 0.
    for (int z = 0; z <= divisions; ++z)
        for (int x = 0; x <= divisions; ++x) {
            const float u = float(x) / float(divisions), v = float(z) / float(divisions);
            m->positions.push_back({(u - 0.5f) * size, 0, (v - 0.5f) * size});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    const int stride = divisions + 1;
    for (int z = 0; z < divisions; ++z)
        for (int x = 0; x < divisions; ++x) {
            const std::uint32_t i0 = z * stride + x, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // This order makes both cross products point along +Y, like the normals.
            m->indices.insert(m->indices.end(), {i0, i2, i1, i1, i2, i3});
        }
    finish(*m, "Plane");
    return m;
}

MeshPtr quad() {
    auto m = std::make_shared<Mesh>();
    m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->normals.assign(4, Vec3(0, 0, -1));
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles wind so that their cross product points along -Z, in agreement with the
    // normals above.
    m->indices = {0, 2, 1, 0, 3, 2};
    finish(*m, "Quad");
    return m;
}

MeshPtr skyDome() {
    // The sphere's triangles turned round, and its normals pointing in, so it shows from inside.
    MeshPtr m = sphereOnly(0.5f, 32, 16);
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
    for (Vec3& n : m->normals) n = -n;
    m->name = "SkyDome";
    m->markChanged();
    return m;
}

// Replaces the uvs with a projection along the axis each normal leans to most, so one texture
// repeat covers `metres` of the scaled surface. Zero or negative metres leave the mesh untouched.
void tileUvs(Mesh& m, Vec3 scale, float metres) {
    if (metres <= 0.0f) return;
    // Absolute values let a mirrored scale work, and the small minimum keeps the division below
    // defined when an axis is scaled to zero.
    const Vec3 size = glm::max(glm::abs(scale), Vec3(1e-6f));  // a scaled normal is n / scale
    m.uvs.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        // A local x of 3 with scale 2 and 2 metres per repeat gives 3, the third repeat from the
        // origin.
        const Vec3 q = m.positions[i] * scale / metres;
        // A vertex without a normal is treated as facing up and gets its uv from x and z.
        const Vec3 n = i < m.normals.size() ? glm::abs(m.normals[i]) / size : Vec3(0, 1, 0);
        // Equal components are settled in the order y, x, z, so a diagonal normal still gets a
        // definite projection.
        if (n.y >= n.x && n.y >= n.z) m.uvs[i] = {q.x, q.z};
        else if (n.x >= n.z) m.uvs[i] = {q.z, q.y};
        else m.uvs[i] = {q.x, q.y};
    }
    m.markChanged();
    for (MeshLod& lod : m.lods)
        if (lod.mesh) tileUvs(*lod.mesh, scale, metres);
}

// Matches the exact spelling and builds a new mesh on each call, so the caller can change the
// result without touching another's. An unknown name gives null.
MeshPtr byName(const std::string& name) {
    if (name == "Box" || name == "Cube") return box();
    if (name == "SkyDome") return skyDome();
    if (name == "Sphere") return sphere();
    if (name == "Capsule") return capsule();
    if (name == "Plane") return plane();
    if (name == "Quad") return quad();
    return nullptr;
}
}  // namespace primitives

// ---- merge -------------------------------------------------------------------------------------

MeshPtr mergeMeshes(const std::vector<MeshMergeEntry>& entries, const MeshMergeOptions& options,
                    std::vector<std::string>* skipped, std::vector<MeshMergePart>* parts) {
    auto out = std::make_shared<Mesh>();
    out->name = "Merged";
    // One record per entry, set up first so that parts[i] belongs to entries[i] even when some are
    // skipped.
    if (parts) parts->assign(entries.size(), MeshMergePart{});
    // A channel is kept only if every entry with a mesh has it in full; one mesh without uvs
    // removes them from the whole result, since the channels must stay as long as the positions.
    bool allNormals = true, allUvs = true, allColors = true, allBones = true;
    size_t vertices = 0, indices = 0;
    for (const auto& e : entries) {
        if (!e.mesh) continue;
        allNormals &= e.mesh->normals.size() == e.mesh->positions.size();
        allUvs &= e.mesh->uvs.size() == e.mesh->positions.size();
        allColors &= e.mesh->colors.size() == e.mesh->positions.size();
        allBones &= e.mesh->boneWeights.size() == e.mesh->positions.size();
        vertices += e.mesh->positions.size();
        indices += e.mesh->indices.size();
    }
    out->positions.reserve(vertices);
    if (allNormals) out->normals.reserve(vertices);
    if (allUvs) out->uvs.reserve(vertices);
    if (allColors) out->colors.reserve(vertices);
    if (allBones) out->boneWeights.reserve(vertices);
    out->indices.reserve(indices);
    std::vector<std::int64_t> remap;
    std::vector<std::uint32_t> used;
    for (size_t ei = 0; ei < entries.size(); ++ei) {
        const MeshMergeEntry& e = entries[ei];
        const std::string label = "entry " + std::to_string(ei);
        if (!e.mesh) {
            if (skipped) skipped->push_back(label + ": no mesh");
            if (parts) (*parts)[ei].skipped = true;
            continue;
        }
        const Mesh& src = *e.mesh;
        std::vector<SubMesh> subs = src.subMeshes;
        // A mesh without a sub-mesh list is treated as having one that spans all its indices.
        if (subs.empty()) subs.push_back({0, static_cast<std::uint32_t>(src.indices.size())});
        // The only sub-mesh of a mesh stands for the whole mesh.
        const bool whole = e.subMesh < 0 || (e.subMesh == 0 && subs.size() == 1);
        if (e.subMesh >= 0) {
            if (e.subMesh >= int(subs.size())) {
                if (skipped)
                    skipped->push_back(label + " (\"" + src.name + "\"): sub-mesh " + std::to_string(e.subMesh) +
                                       " of " + std::to_string(subs.size()));
                if (parts) (*parts)[ei].skipped = true;
                continue;
            }
            subs = {subs[size_t(e.subMesh)]};
        }
        // The vertices this entry brings, in their own order: all of them, or those its sub-mesh
        // uses. When that is every vertex (the usual case), the channels are copied whole.
        const size_t n = src.positions.size();
        used.clear();
        bool identity = whole;
        if (!whole) {
            // Marking counts each vertex once however many triangles share it, so `marked` can be
            // compared with n to see whether the whole mesh is used.
            std::vector<bool> mark(n, false);
            size_t marked = 0;
            for (std::uint32_t i = subs[0].indexStart; i < subs[0].indexStart + subs[0].indexCount && i < src.indices.size(); ++i)
                if (src.indices[i] < n && !mark[src.indices[i]]) {
                    mark[src.indices[i]] = true;
                    ++marked;
                }
            identity = marked == n;
            if (!identity) {
                remap.assign(n, -1);
                for (std::uint32_t v = 0; v < n; ++v)
                    if (mark[v]) {
                        // The positions do not grow during this loop, so new numbers follow on
                        // from what is already merged. With 10 vertices present and 2, 5 and 6 in
                        // use, those become 10, 11 and 12.
                        remap[v] = std::int64_t(out->positions.size() + used.size());
                        used.push_back(v);
                    }
            }
        }
        // Both bases must be read before this entry appends anything; they are the offsets for its
        // vertex and bone numbers.
        const std::uint32_t first = static_cast<std::uint32_t>(out->positions.size());
        const std::uint32_t boneBase = static_cast<std::uint32_t>(out->bindPoses.size());
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
        // where the plain matrix would tilt them.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(e.transform)));
        const bool move = options.applyTransforms && e.transform != Mat4(1.0f);
        const size_t count = identity ? n : used.size();
        // Gives the source vertex for the k-th one copied, so the loops below serve both the whole
        // and the partial case.
        auto source = [&](size_t k) { return identity ? std::uint32_t(k) : used[k]; };
        if (identity && !move) {
            out->positions.insert(out->positions.end(), src.positions.begin(), src.positions.end());
            if (allNormals) out->normals.insert(out->normals.end(), src.normals.begin(), src.normals.end());
        } else {
            for (size_t k = 0; k < count; ++k) {
                const Vec3 p = src.positions[source(k)];
                out->positions.push_back(move ? Vec3(e.transform * Vec4(p, 1.0f)) : p);
                if (allNormals) {
                    const Vec3 nn = src.normals[source(k)];
                    out->normals.push_back(move ? glm::normalize(normalMatrix * nn) : nn);
                }
            }
        }
        if (identity) {
            if (allUvs) out->uvs.insert(out->uvs.end(), src.uvs.begin(), src.uvs.end());
            if (allColors) out->colors.insert(out->colors.end(), src.colors.begin(), src.colors.end());
        } else {
            for (size_t k = 0; k < count; ++k) {
                if (allUvs) out->uvs.push_back(src.uvs[source(k)]);
                if (allColors) out->colors.push_back(src.colors[source(k)]);
            }
        }
        if (allBones) {
            for (size_t k = 0; k < count; ++k) {
                BoneWeight w = src.boneWeights[source(k)];
                // Bone numbers shift with the bind poses: bone 3 becomes 23 when 20 poses are
                // already there. All of the source's poses are added below, even for a single
                // sub-mesh, so the shifted numbers still match.
                for (int& b : w.bone) b += int(boneBase);
                out->boneWeights.push_back(w);
            }
            out->bindPoses.insert(out->bindPoses.end(), src.bindPoses.begin(), src.bindPoses.end());
        }
        for (const SubMesh& s : subs) {
            const std::uint32_t start = static_cast<std::uint32_t>(out->indices.size());
            const std::uint32_t end = std::min<std::uint32_t>(s.indexStart + s.indexCount, std::uint32_t(src.indices.size()));
            for (std::uint32_t i = s.indexStart; i < end; ++i) {
                const std::uint32_t v = src.indices[i];
                // A whole copy needs only the offset; a partial one looks up the number given
                // above, which was set for each vertex this range uses.
                if (v < n) out->indices.push_back(identity ? first + v : static_cast<std::uint32_t>(remap[v]));
            }
            if (!options.mergeSubMeshes) out->subMeshes.push_back({start, static_cast<std::uint32_t>(out->indices.size()) - start});
        }
        // Tells the caller where this entry's vertices and bind poses went; the pose count is 0
        // when the merge carries no bones.
        if (parts)
            (*parts)[ei] = {false, first, static_cast<std::uint32_t>(count), boneBase,
                            allBones ? static_cast<std::uint32_t>(src.bindPoses.size()) : 0u};
    }
    if (!allBones) out->bindPoses.clear();
    // Even a merge with nothing usable in it ends up with one sub-mesh, of length zero.
    if (options.mergeSubMeshes || out->subMeshes.empty())
        out->subMeshes = {{0, static_cast<std::uint32_t>(out->indices.size())}};
    return out;
}

// Each bone of each entry is looked up by name in `candidates`, and result.bones holds the
// positions found there. Rejected entries stay out of the merge but keep their place in
// result.parts.
SkinnedMerge mergeSkinnedMeshes(const std::vector<SkinnedMergeEntry>& entries, const std::vector<std::string>& candidates,
                                const MeshMergeOptions& options, int rootBone) {
    SkinnedMerge result;
    std::vector<MeshMergeEntry> kept;
    std::vector<size_t> keptIndex;
    std::vector<int> bones;
    for (size_t ei = 0; ei < entries.size(); ++ei) {
        const SkinnedMergeEntry& se = entries[ei];
        const std::string label = "entry " + std::to_string(ei) + (se.label.empty() ? "" : " (\"" + se.label + "\")");
        const MeshPtr& mesh = se.entry.mesh;
        if (!mesh) {
            result.rejected.push_back(label + ": no mesh; the part is left out");
            continue;
        }
        // Names and bind poses are paired by position, so with unequal counts the pairing is
        // unknown.
        if (se.boneNames.size() != mesh->bindPoses.size()) {
            result.rejected.push_back(label + ": " + std::to_string(se.boneNames.size()) + " bone names for " +
                                      std::to_string(mesh->bindPoses.size()) + " bind poses; the part is left out");
            continue;
        }
        // Which of the mesh's bones move a vertex of the chosen sub-mesh(es).
        std::vector<bool> moves(se.boneNames.size(), false);
        auto mark = [&](std::uint32_t v) {
            if (v >= mesh->boneWeights.size()) return;
            const BoneWeight& w = mesh->boneWeights[v];
            // A slot with zero weight does not count as moving the vertex, whatever bone number it
            // holds.
            for (int k = 0; k < 4; ++k)
                if (w.weight[size_t(k)] != 0.0f && w.bone[size_t(k)] >= 0 && size_t(w.bone[size_t(k)]) < moves.size())
                    moves[size_t(w.bone[size_t(k)])] = true;
        };
        // The same test for a whole mesh as in mergeMeshes(). A sub-mesh number out of range marks
        // nothing here and is turned down by the merge.
        if (se.entry.subMesh < 0 || (se.entry.subMesh == 0 && mesh->subMeshes.size() <= 1)) {
            for (std::uint32_t v = 0; v < mesh->boneWeights.size(); ++v) mark(v);
        } else if (size_t(se.entry.subMesh) < std::max<size_t>(mesh->subMeshes.size(), 1)) {
            const SubMesh s = mesh->subMeshes.empty() ? SubMesh{0, std::uint32_t(mesh->indices.size())}
                                                      : mesh->subMeshes[size_t(se.entry.subMesh)];
            for (std::uint32_t i = s.indexStart; i < s.indexStart + s.indexCount && i < mesh->indices.size(); ++i)
                mark(mesh->indices[i]);
        }
        // Gathered per entry and added to the shared lists only once the entry is accepted, so a
        // rejected one leaves nothing behind.
        std::vector<int> mine;
        std::vector<std::string> filled;
        std::string fault;
        for (size_t b = 0; b < se.boneNames.size() && fault.empty(); ++b) {
            const auto it = std::find(candidates.begin(), candidates.end(), se.boneNames[b]);
            if (it != candidates.end()) {
                mine.push_back(int(it - candidates.begin()));
            } else if (moves[b]) {
                fault = label + ": bone \"" + se.boneNames[b] + "\" is not in the skeleton and moves vertices; the part is left out";
            } else {
                // The slot still has to be filled, because `mine` must stay as long as the mesh's
                // bind poses.
                mine.push_back(rootBone);
                filled.push_back(label + ": bone \"" + se.boneNames[b] + "\" is not in the skeleton; the root bone stands in (it moves nothing)");
            }
        }
        if (!fault.empty()) {
            result.rejected.push_back(fault);
            continue;
        }
        result.filled.insert(result.filled.end(), filled.begin(), filled.end());
        // `kept`, `keptIndex` and `bones` grow together; the loops after the merge rely on their
        // sharing one order.
        kept.push_back(se.entry);
        keptIndex.push_back(ei);
        bones.insert(bones.end(), mine.begin(), mine.end());
    }
    for (const std::string& line : result.rejected) log().warning("mesh merge: " + line);
    std::vector<MeshMergePart> parts;
    std::vector<std::string> skipped;
    result.mesh = mergeMeshes(kept, options, &skipped, &parts);
    for (const std::string& s : skipped) result.rejected.push_back(s);
    // Every part starts as skipped, then the merged ones are written back to their original
    // places. If entry 1 of 3 was rejected, keptIndex is {0, 2} and parts[1] goes to
    // result.parts[2].
    result.parts.assign(entries.size(), MeshMergePart{true});
    for (size_t k = 0; k < kept.size(); ++k) result.parts[keptIndex[k]] = parts[k];
    // Entries skipped by the merge itself (a sub-mesh out of range) bring no bind poses.
    for (size_t k = 0, at = 0; k < kept.size(); ++k) {
        // `at` moves past each kept entry's bones, used or not. With counts 20, 15 and 20 and the
        // middle one skipped, the ranges taken are 0 to 19 and 35 to 54.
        const size_t count = kept[k].mesh->bindPoses.size();
        if (!parts[k].skipped && parts[k].bindPoseCount == count)
            result.bones.insert(result.bones.end(), bones.begin() + std::ptrdiff_t(at), bones.begin() + std::ptrdiff_t(at + count));
        at += count;
    }
    // Without bind poses in the merged mesh there is nothing for a bone list to pair with.
    if (result.mesh->bindPoses.empty()) result.bones.clear();
    return result;
}

}  // namespace eng
