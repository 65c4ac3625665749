#pragma once
// Meshes: vertex data kept on the CPU, always; the renderer makes GPU buffers from it lazily
// and remakes them when the version changes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FieldTypes.h"
#include "core/Math.h"

namespace eng {

/// Up to four bones that move a vertex, with weights that add up to 1.
struct BoneWeight {
    std::array<int, 4> bone{0, 0, 0, 0};
    std::array<float, 4> weight{0, 0, 0, 0};
};

/// A range of the index list drawn with one material.
struct SubMesh {
    std::uint32_t indexStart = 0;
    std::uint32_t indexCount = 0;
};

class Mesh;

/// A coarser stand-in for a mesh that covers few pixels: used while the mesh's bounding sphere
/// spans fewer than `belowPixels` pixels of the screen's height (the smallest such threshold
/// wins). It must have as many sub-meshes as the mesh it stands in for.
struct MeshLod {
    float belowPixels = 0.0f;
    std::shared_ptr<Mesh> mesh;
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;         // empty or one per position
    std::vector<Vec2> uvs;             // empty or one per position
    std::vector<Vec4> colors;          // empty or one per position
    std::vector<BoneWeight> boneWeights;  // empty or one per position
    std::vector<Mat4> bindPoses;       // inverse bind matrix of each bone
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<SubMesh> subMeshes;    // at least one once the mesh is complete
    std::vector<MeshLod> lods;         // coarser stand-ins, any order

    size_t vertexCount() const { return positions.size(); }
    /// Call after changing the data, so the GPU copy is remade.
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }
    /// One sub-mesh over all indices when there is none.
    void ensureSubMesh();
    /// Smooth normals from the triangles (area-weighted).
    void recalculateNormals();
    /// A text naming the first inconsistency ("uvs: 3 for 4 positions"), or "" when sound.
    std::string validate() const;
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

private:
    std::uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

/// Unit primitives centred on the origin (the plane and the quad face -Z / +Y as noted). The
/// sphere and the capsule come with coarser stand-ins for when they are small on the screen.
namespace primitives {
MeshPtr box(Vec3 size = Vec3(1.0f));
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// Along +Y: total height `height` including the two caps.
MeshPtr capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 6);
/// In the XZ plane facing +Y, `size` units square, split into `divisions` squares a side.
MeshPtr plane(float size = 10.0f, int divisions = 10);
/// In the XY plane facing -Z (towards a camera that looks along +Z), 1 unit square.
MeshPtr quad();
/// A sphere of diameter 1 seen from inside (its faces turned inwards): a sky around a camera.
MeshPtr skyDome();
/// By name: "Box", "Sphere", "Capsule", "Plane", "Quad", "SkyDome"; nullptr for another name.
MeshPtr byName(const std::string& name);
/// Replaces the texture coordinates of `mesh` (and its stand-ins) by its surface's own size in
/// metres once it is scaled by `scale`, one texture repeat every `metres`: each vertex is
/// projected along the axis its scaled normal leans most towards (a floor's top along Y, a wall's
/// face along X or Z), so a picture tiles evenly over a long floor instead of stretching.
void tileUvs(Mesh& mesh, Vec3 scale, float metres);
}  // namespace primitives

/// A mesh field by name (`AssetRef<Mesh> shape;`, written "Box" in a scene file): one of the
/// engine's primitives. Imported models hand out their meshes through the model module.
template <>
struct AssetLoader<Mesh> {
    static constexpr bool namesFile = false;  // a primitive's name, not a file
    static MeshPtr load(const std::string& name, std::string& error) {
        MeshPtr m = primitives::byName(name);
        if (!m) error = "mesh \"" + name + "\" is none of the primitives Box, Sphere, Capsule, Plane, Quad";
        return m;
    }
};

/// One piece of a mesh merge: a mesh, which of its sub-meshes (-1: all of them), and where it goes.
struct MeshMergeEntry {
    MeshPtr mesh;
    int subMesh = -1;
    Mat4 transform{1.0f};
};

struct MeshMergeOptions {
    /// One sub-mesh for everything, or one sub-mesh per entry (so each keeps its material).
    bool mergeSubMeshes = true;
    /// Apply each entry's transform to positions and normals, or keep them as they are.
    bool applyTransforms = true;
};

/// Where each entry landed in a merged mesh.
struct MeshMergePart {
    bool skipped = false;
    std::uint32_t firstVertex = 0, vertexCount = 0;
    std::uint32_t firstBindPose = 0, bindPoseCount = 0;
};

/// Combines the entries into one new mesh, in entry order:
/// - An entry for all sub-meshes, or for the only sub-mesh of its mesh, brings every vertex of its
///   mesh; an entry for one of several sub-meshes the vertices that sub-mesh uses. Either way they
///   keep their order, so the merged vertices are the entries' vertices one after another.
/// - Bone weights and bind poses are kept only when every entry has them for all its vertices.
///   Each entry then brings all of its mesh's bind poses, and its bone indices are moved on past
///   the bind poses of the entries before it: the merged bone list is the entries' bone lists one
///   after another (a mesh merged twice, as two sub-mesh entries, brings its list twice).
/// Entries with no mesh or a sub-mesh index out of range are skipped and named in `skipped`
/// (when given); `parts` (when given) gets one record per entry.
MeshPtr mergeMeshes(const std::vector<MeshMergeEntry>& entries, const MeshMergeOptions& options = {},
                    std::vector<std::string>* skipped = nullptr, std::vector<MeshMergePart>* parts = nullptr);

/// A merge entry whose mesh is bound to bones by name: the mesh's bone i is `boneNames[i]`.
struct SkinnedMergeEntry {
    MeshMergeEntry entry;
    std::vector<std::string> boneNames;
    std::string label;  // for messages: the part's name
};

struct SkinnedMerge {
    MeshPtr mesh;
    /// One per bind pose of `mesh`: the index into the candidate names of the bone it binds to.
    std::vector<int> bones;
    /// One line per entry left out, naming it and the reason (also written to the log).
    std::vector<std::string> rejected;
    /// One line per bone that stood in for a missing one.
    std::vector<std::string> filled;
    std::vector<MeshMergePart> parts;
};

/// Merges skinned entries and binds their bones by name to `candidates` (a skeleton's bone names,
/// typically depth first from its root): each bone binds to the first candidate of its name.
/// The bone list stays aligned with the merged bind poses whatever is missing:
/// - a bone with no namesake that no vertex of the entry weighs on binds to `rootBone` (noted in
///   `filled`), since it moves nothing;
/// - a bone with no namesake that moves vertices leaves the whole entry out (noted in
///   `rejected` and logged), as would an entry whose names and bind poses differ in number.
SkinnedMerge mergeSkinnedMeshes(const std::vector<SkinnedMergeEntry>& entries, const std::vector<std::string>& candidates,
                                const MeshMergeOptions& options = {}, int rootBone = 0);

}  // namespace eng
