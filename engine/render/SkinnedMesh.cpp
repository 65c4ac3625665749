/*
 * Works out where the bones' current pose puts a skinned mesh's vertices, and a box around them.
 * The bone matrices come first; skinnedPositions blends each vertex through them by weight, and
 * bounds walks the result. BoneSpheres is the cheaper way to a box: it measures one sphere per
 * bone from the unposed mesh, and posedBounds then moves those spheres with the matrices and
 * touches no vertex.
 */
#include "render/SkinnedMesh.h"

#include <algorithm>
#include <limits>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/RenderScene.h"

namespace eng {

void SkinnedMesh::onEnabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->add(this);
}
void SkinnedMesh::onDisabled() {
    if (RenderScene* s = world().module<RenderScene>()) s->remove(this);
}

void SkinnedMesh::boneMatrices(std::vector<Mat4>& out) const {
    // One matrix per bone slot, in slot order, because the vertex weights refer to bones by index.
    // An empty slot keeps the identity.
    out.assign(bones.size(), Mat4(1.0f));
    for (size_t i = 0; i < bones.size(); ++i)
        if (SceneObject* b = bones[i].get())
            out[i] = b->localToWorld() * (mesh && i < mesh->bindPoses.size() ? mesh->bindPoses[i] : Mat4(1.0f));
}

std::vector<Mat4> SkinnedMesh::boneMatrices() const {
    std::vector<Mat4> out;
    boneMatrices(out);
    return out;
}

std::vector<Vec3> SkinnedMesh::skinnedPositions() const {
    std::vector<Vec3> out;
    if (!mesh) return out;
    const std::vector<Mat4> m = boneMatrices();
    out.reserve(mesh->positions.size());
    // Weights count only when there is one entry per vertex; otherwise the positions are returned
    // as the mesh stores them, with no bone applied.
    const bool weighted = mesh->boneWeights.size() == mesh->positions.size();
    for (size_t v = 0; v < mesh->positions.size(); ++v) {
        const Vec4 p(mesh->positions[v], 1.0f);
        if (!weighted) {
            out.push_back(Vec3(p));
            continue;
        }
        Vec4 sum(0.0f);
        const BoneWeight& w = mesh->boneWeights[v];
        for (int k = 0; k < 4; ++k) {
            const int b = w.bone[size_t(k)];
            if (w.weight[size_t(k)] == 0.0f || b < 0 || size_t(b) >= m.size()) continue;
            // Weights 0.75 and 0.25 on bones that take the point to x = 4 and x = 8 give 0.75 * 4
            // + 0.25 * 8 = 5.
            sum += w.weight[size_t(k)] * (m[size_t(b)] * p);
        }
        out.push_back(Vec3(sum));
    }
    return out;
}

std::pair<Vec3, Vec3> SkinnedMesh::bounds() const {
    const std::vector<Vec3> p = skinnedPositions();
    // Without this return, an empty mesh would hand back the inverted start values below as its
    // box.
    if (p.empty()) return {Vec3(0.0f), Vec3(0.0f)};
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vec3& x : p) {
        lo = glm::min(lo, x);
        hi = glm::max(hi, x);
    }
    return {lo, hi};
}

void SkinnedMesh::bind(ClassBuilder<SkinnedMesh>& c) {
    // Read-only views for scripts and tests: what the mesh is and how many bones move it.
    c.computed("meshName", [](const SkinnedMesh& s) { return s.mesh ? s.mesh->name : std::string(); });
    c.computed("subMeshCount", [](const SkinnedMesh& s) { return int(s.mesh ? s.mesh->subMeshes.size() : 0); });
    c.computed("boneCount", [](const SkinnedMesh& s) { return int(s.bones.size()); });
    c.computed("materialCount", [](const SkinnedMesh& s) { return int(s.materials.size()); });
}

BoneSpheres BoneSpheres::of(const Mesh& mesh) {
    BoneSpheres out;
    const size_t n = mesh.bindPoses.size();
    if (mesh.boneWeights.size() != mesh.positions.size() || n == 0) return out;
    // Boxes first, then the sphere around each box's centre (in the mesh's own space: the bone
    // matrix, world times bind pose, takes them where the pose puts them).
    std::vector<Vec3> lo(n, Vec3(std::numeric_limits<float>::max())), hi(n, Vec3(std::numeric_limits<float>::lowest()));
    // Both passes share this filter, so a bone reached in the second pass already got its centre
    // from the first.
    auto each = [&](auto&& f) {
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            const BoneWeight& w = mesh.boneWeights[v];
            for (int k = 0; k < 4; ++k) {
                const int b = w.bone[size_t(k)];
                if (w.weight[size_t(k)] <= 0.0f || b < 0 || size_t(b) >= n) continue;
                f(size_t(b), mesh.positions[v]);
            }
        }
    };
    each([&](size_t b, Vec3 p) {
        lo[b] = glm::min(lo[b], p);
        hi[b] = glm::max(hi[b], p);
    });
    // A radius of -1 marks a bone that moves no vertex. Its box is still inverted (lo above hi),
    // so the loop below leaves the mark and posedBounds skips it.
    out.spheres.assign(n, Vec4(0, 0, 0, -1));
    for (size_t b = 0; b < n; ++b)
        if (lo[b].x <= hi[b].x) out.spheres[b] = Vec4((lo[b] + hi[b]) * 0.5f, 0.0f);
    // The radius grows from 0 to the farthest vertex: vertices at x = 0 and x = 4 give centre 2
    // and radius 2.
    each([&](size_t b, Vec3 p) { out.spheres[b].w = std::max(out.spheres[b].w, glm::length(p - Vec3(out.spheres[b]))); });
    return out;
}

// `first` is where this mesh's bone 0 sits in `m`, so several meshes can share one matrix list.
// When the result is false, no sphere was used and `lo` and `hi` hold inverted limits, not a box.
bool BoneSpheres::posedBounds(const std::vector<Mat4>& m, size_t first, Vec3& lo, Vec3& hi) const {
    lo = Vec3(std::numeric_limits<float>::max());
    hi = Vec3(std::numeric_limits<float>::lowest());
    bool any = false;
    for (size_t b = 0; b < spheres.size() && first + b < m.size(); ++b) {
        const Vec4& s = spheres[b];
        if (s.w < 0.0f) continue;
        const Mat4& x = m[first + b];
        // The longest of the three axis columns scales the radius: with axis scales 1, 3 and 2, a
        // radius of 2 becomes 6.
        const float scale = std::max({glm::length(Vec3(x[0])), glm::length(Vec3(x[1])), glm::length(Vec3(x[2]))});
        const Vec3 c = Vec3(x * Vec4(Vec3(s), 1.0f));
        const Vec3 r(s.w * scale);
        lo = glm::min(lo, c - r);
        hi = glm::max(hi, c + r);
        any = true;
    }
    return any;
}

}  // namespace eng
