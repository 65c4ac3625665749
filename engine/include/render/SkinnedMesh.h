#pragma once
// Skinned meshes: a mesh deformed by an ordered list of bones (scene objects), drawn with one
// material per sub-mesh. The renderer skins on the GPU; the CPU skinning here serves tests,
// tools and picking.
//
//   auto* skin = body->addComponent<SkinnedMesh>();
//   skin->mesh = merged;                       // bind poses: one per bone
//   skin->bones = {hips, spine, head};         // bone i moves the vertices whose weights name i
//   skin->materials = {cloth, skinTone};       // one per sub-mesh (the last is reused)
//
// Bone i moves a vertex by its world matrix times the mesh's bind pose i; the skinned positions
// are in world space, so the object that carries the component does not move them. An enabled
// skinned mesh registers with its world's render scene, as a mesh renderer does.
#include <utility>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "render/Material.h"
#include "render/Mesh.h"

namespace eng {

class SceneObject;

class SkinnedMesh : public Component {
public:
    MeshPtr mesh;
    std::vector<MaterialPtr> materials;  // one per sub-mesh
    std::vector<Ref<SceneObject>> bones;
    Ref<SceneObject> rootBone;

    void onEnabled() override;
    void onDisabled() override;

    /// Bone i's world matrix times bind pose i (identity for a missing bone or bind pose).
    std::vector<Mat4> boneMatrices() const;
    /// The same into `out` (resized to the bone count), without a new allocation when it fits.
    void boneMatrices(std::vector<Mat4>& out) const;
    /// Every vertex, posed, in world space.
    std::vector<Vec3> skinnedPositions() const;
    /// The posed bounds in world space (min, max), from every posed vertex.
    std::pair<Vec3, Vec3> bounds() const;

    static void bind(ClassBuilder<SkinnedMesh>& c);
};

/// For culling a posed mesh without posing its vertices: one sphere per bone around the vertices
/// that bone weighs on (in the mesh's space). Bone i's matrix moves its sphere with those
/// vertices; a posed vertex is a weighted mean of its bones' moves, each of which lies in that
/// bone's moved sphere, so the box around the moved spheres holds the posed mesh.
struct BoneSpheres {
    std::vector<Vec4> spheres;  // centre xyz, radius w; radius < 0: the bone moves nothing
    static BoneSpheres of(const Mesh& mesh);
    /// The posed bounds (min, max) for the bone matrices of boneMatrices(); false when no bone
    /// moves anything.
    bool posedBounds(const std::vector<Mat4>& boneMatrices, size_t first, Vec3& lo, Vec3& hi) const;
};

}  // namespace eng
