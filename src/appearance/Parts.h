#pragma once
// Shared pieces of the appearance subsystem: part names split into kind and item, the bone
// candidates of a skeleton, part models by resource path, and the one merge every dressing
// component makes (skinned parts onto one skinned mesh, bones rebound by name).
#include <string>
#include <vector>

#include "core/Handle.h"
#include "render/Mesh.h"
#include "render/SkinnedMesh.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace appearance {

/// "coat-003" -> ("coat", "003"); "hair-003-b" -> ("hair", "003") (further pieces are ignored).
/// A name with no hyphen, or with nothing before the first hyphen or between the first and the
/// next, has no kind and item: false.
bool splitPartName(const std::string& name, std::string& kind, std::string& item);

/// Every object of `root`'s tree, `root` first, depth first; inactive ones (and what is below
/// them) only when `includeInactive`.
std::vector<eng::SceneObject*> treeDepthFirst(eng::SceneObject* root, bool includeInactive = false);

/// The first object of `candidates` named `name`, or null.
eng::SceneObject* firstNamed(const std::vector<eng::SceneObject*>& candidates, const std::string& name);

/// The names of a skinned mesh's bones ("" for a bone that is gone).
std::vector<std::string> boneNames(const eng::SkinnedMesh& s);

/// Makes the part at resource path `path` under `parent`: the model "<path>.gltf" (or `path`
/// itself when it names a .gltf or .glb). Null, with one log line naming the path and `who`,
/// when there is none.
eng::SceneObject* loadPart(eng::World& world, const std::string& path, eng::SceneObject* parent,
                           const std::string& who);

/// One part of a merge: a skinned mesh, which of its sub-meshes (-1: all).
struct MergePiece {
    eng::SkinnedMesh* part = nullptr;
    int subMesh = -1;
};

struct MergeResult {
    eng::MeshPtr mesh;
    std::vector<eng::Ref<eng::SceneObject>> bones;  // one per bind pose of `mesh`
    std::vector<bool> kept;                         // per piece: false when it was left out
};

/// Merges the pieces (their vertices, weights and bind poses in order) and binds each piece's
/// bones to the first candidate of the same name. The bone list stays aligned with the bind
/// poses: a bone with no namesake that moves nothing stands on the first candidate; a piece
/// with a missing bone that moves vertices is left out, with a log line naming it and `who`.
MergeResult mergeParts(const std::vector<MergePiece>& pieces, const std::vector<eng::SceneObject*>& candidates,
                       bool keepSubMeshes, const std::string& who);

}  // namespace appearance
