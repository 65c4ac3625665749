#pragma once
// Clothes merged onto a character: SkinCombine, the shared merger, and TriggerClothes, the
// pickup that dresses the player when it walks in.
//
//   SkinCombine::_instance.CombimMesh(body, {coat, hat}, skeletonRoot);
//   // body now draws coat's sub-meshes then hat's, each with its own material, on the bones of
//   // skeletonRoot's tree that bear the parts' bone names
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "physics/Physics.h"
#include "render/SkinnedMesh.h"

class SkinCombine {
public:
    static SkinCombine _instance;
    eng::Ref<eng::SkinnedMesh> skmain;            // not used by any operation
    std::vector<eng::Ref<eng::SkinnedMesh>> c1;   // not used by any operation
    std::vector<eng::Ref<eng::SceneObject>> bones;     // the bone list of the last merge
    std::vector<eng::Ref<eng::SceneObject>> allBones;  // the candidates of the last merge

    /// Replaces origin's mesh, bones and materials with the parts of `target` (one sub-mesh and
    /// one material per sub-mesh of each part, in order), their bones bound by name to the first
    /// namesake among the active objects of `other`'s tree (depth first, `other` first). A part
    /// whose weighted bone has no namesake is left out with a log line, so that the bone list
    /// stays aligned with the bind poses; with no part left, origin keeps what it had.
    void CombimMesh(eng::SkinnedMesh* origin, const std::vector<eng::SkinnedMesh*>& target, eng::SceneObject* other);
};

class TriggerClothes : public eng::Component, public eng::ContactListener {
public:
    std::vector<eng::Ref<eng::SkinnedMesh>> a;  // the clothing pieces, in order
    eng::Ref<eng::SkinnedMesh> m;               // the receiver; empty: the player's body
    eng::Ref<eng::SceneObject> g2;              // the bone source; empty: the receiver's skeleton
    /// Names of objects below the volume whose skinned meshes are the pieces, for pieces made when
    /// the volume is (a model placed by path under it); taken into `a` at start when `a` is empty.
    std::vector<std::string> pieces;

    void onStart() override;
    void onOverlapBegin(const eng::Contact& c) override;
    /// Merges `a` onto m1 (nothing when `a` is empty); `gc`, the entering object, is not used.
    void hebing(eng::Ref<eng::SkinnedMesh> m1, eng::Ref<eng::SceneObject> gc);

    static void bind(eng::ClassBuilder<TriggerClothes>& c);
};
