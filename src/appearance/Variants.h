#pragma once
// Five merges that each run once when their component starts, variants of the clothes merger:
//
//   hebing      the parts `c1` merged into one sub-mesh on the skinned mesh of its own object,
//               bound by name to the active bones of `g`, every part's materials kept in order
//   skinmesh    LoadSkinnedMesh(og, tagee): og's mesh and tagee's, each its own sub-mesh, onto
//               og (and `he`), bound by name to the bones under its own "Bip001", drawn with
//               tagee's material
//   skincombb   the first two of `skinnedmeshFilters` merged into one sub-mesh on its own skinned
//               mesh, bound by name to the bones under its own "Bip001" (kept in `trans`)
//   SkinMmeshC  sk2's mesh on skm1, which keeps its bones and materials
//   Test        ten copies of `mesh` 10 units apart merged into "Combined" (one sub-mesh each);
//               its first copy is drawn each frame where the component stands
//
// Parts made with the scene (a model placed by path) cannot be named by reference in a scene
// file, so each variant also takes its renderers by name below an object, at start:
//
//   Hebing { SkinnedMesh, hebing { g: /Hebing/Skeleton, from: /Hebing/Library,
//                                  parts: ["coat-003", "pant-003"] }
//            Skeleton { ModelSource "targetmodel.gltf" }  Library { ModelSource "FemaleSource.gltf" } }
//
// A part that is not there, or a merge that cannot be made, is said with the component's path
// and the receiver keeps what it had.
#include <map>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Handle.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/SkinnedMesh.h"

namespace appearance {

/// The skinned mesh on the object named `name` below `root` (inactive ones too), or null.
eng::SkinnedMesh* skinnedNamed(eng::SceneObject* root, const std::string& name);

/// The bones under "Bip001" by name: on first use, the "Bip001" right below `own` (else the first
/// one further down, as under a placed model), itself first and depth first, active ones only.
/// A repeated name keeps its first bone and is said once.
class BoneLookup {
public:
    const std::map<std::string, eng::SceneObject*>& get(eng::SceneObject* own, const std::string& who);
    const std::vector<eng::SceneObject*>& ordered() const { return ordered_; }
    eng::SceneObject* operator()(eng::SceneObject* own, const std::string& name, const std::string& who);

private:
    bool built_ = false;
    std::map<std::string, eng::SceneObject*> byName_;
    std::vector<eng::SceneObject*> ordered_;
};

}  // namespace appearance

class hebing : public eng::Component {
public:
    eng::Ref<eng::SceneObject> g;                      // the bone source
    eng::Ref<eng::SkinnedMesh> skmain;                 // not used
    std::vector<eng::Ref<eng::SkinnedMesh>> c1;        // the parts
    std::vector<eng::Ref<eng::SceneObject>> bones;     // the bone list of the merge
    std::vector<eng::Ref<eng::SceneObject>> allBones;  // its candidates
    eng::Ref<eng::SceneObject> from;                   // with `parts`: where c1 is found
    std::vector<std::string> parts;

    void onStart() override;
    static void bind(eng::ClassBuilder<hebing>& c);
};

class skinmesh : public eng::Component {
public:
    eng::Ref<eng::SkinnedMesh> og, tagee, he;
    eng::MeshPtr mm;  // the merged mesh
    eng::Ref<eng::SceneObject> from;  // with the names: where og, tagee and he are found
    std::string ogName, tageeName, heName;

    void onStart() override;
    /// origin's mesh and target's, each its own sub-mesh, onto origin and `he`, bound to the bones
    /// under this object's "Bip001" by name; origin takes target's material. Nothing when either
    /// is missing.
    void LoadSkinnedMesh(eng::Ref<eng::SkinnedMesh> origin, eng::Ref<eng::SkinnedMesh> target);
    /// The bone lookup, built on first use.
    const std::map<std::string, eng::SceneObject*>& Bones() { return bones.get(object(), who()); }

    static void bind(eng::ClassBuilder<skinmesh>& c);

private:
    std::string who() const;
    appearance::BoneLookup bones;
};

class skincombb : public eng::Component {
public:
    std::vector<eng::Ref<eng::SceneObject>> trans;  // the bones under "Bip001", filled by the lookup
    std::vector<eng::Ref<eng::SkinnedMesh>> skinnedmeshFilters;  // the inputs (the first two)
    eng::MeshPtr a, b, heb;  // the inputs' meshes and a second merged copy
    eng::Ref<eng::SceneObject> from;  // with `filters`: where the inputs are found
    std::vector<std::string> filters;

    void onStart() override;
    const std::map<std::string, eng::SceneObject*>& Bones();
    static void bind(eng::ClassBuilder<skincombb>& c);

private:
    std::string who() const;
    appearance::BoneLookup bones;
};

class SkinMmeshC : public eng::Component {
public:
    eng::Ref<eng::SkinnedMesh> skm1, sk2;
    eng::Ref<eng::SceneObject> skm1From, sk2From;  // with the names: where they are found
    std::string skm1Name, sk2Name;

    void onStart() override;
    static void bind(eng::ClassBuilder<SkinMmeshC>& c);
};

class Test : public eng::Component {
public:
    eng::Ref<eng::SceneObject> g2;  // the placement object, made at start
    eng::MeshPtr mesh1;             // the merged copies, "Combined"
    eng::AssetRef<eng::Mesh> mesh;
    eng::AssetRef<eng::Material> material;

    void onStart() override;
    void onFrame() override;
    void onDestroyed() override;
    /// The object that draws the first copy (layer 0).
    eng::SceneObject* drawing() const { return drawing_.get(); }
    static void bind(eng::ClassBuilder<Test>& c);

private:
    void place();
    eng::Ref<eng::SceneObject> drawing_;
};
