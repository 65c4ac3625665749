#pragma once
// Dressing a skeleton from a library of body parts named kind-item (coat-003 is item "003" of
// kind "coat"): DressingRoom loads both by resource path, dresses every kind with item "003" and
// merges the result into one skinned mesh; kkk dresses a skeleton placed in the scene and keeps
// one holder per kind, so parts can be swapped later (changeMesh, or wear("coat-004") from a
// button).
#include <map>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "render/SkinnedMesh.h"

namespace appearance {

/// A library index: kind -> item -> the part's skinned mesh, and one holder per kind (in the
/// order kinds were first met) under the skeleton root.
struct PartLibrary {
    std::map<std::string, std::map<std::string, eng::Ref<eng::SkinnedMesh>>> items;
    std::vector<std::pair<std::string, eng::Ref<eng::SkinnedMesh>>> holders;
    eng::SkinnedMesh* holder(const std::string& kind) const;
    /// Indexes the skinned meshes below `library` (depth first; inactive ones too when
    /// `includeInactive`) and makes a holder for each new kind under `skeletonRoot`, placed as the
    /// first part of that kind. A name that is not kind-item is passed over with a log line.
    void index(eng::SceneObject* library, eng::SceneObject* skeletonRoot, bool includeInactive, const std::string& who);
    /// Puts item `item` of `kind` on its holder: the part's mesh (shared) and materials, its bones
    /// bound to the first namesake among `candidates` (a bone with none: the first candidate, so
    /// the list stays aligned with the bind poses). False, with a log line, when there is no such
    /// kind or item; the holder keeps what it had.
    bool wear(const std::string& kind, const std::string& item, const std::vector<eng::SceneObject*>& candidates,
              const std::string& who);
};

}  // namespace appearance

class DressingRoom : public eng::Component {
public:
    void onStart() override;
    /// The dressed and merged figure's skeleton instance.
    eng::SceneObject* skeleton() const { return targetSkeleton.get(); }
    const appearance::PartLibrary& library() const { return lib; }

    static void bind(eng::ClassBuilder<DressingRoom>& c);

private:
    void LoadResourse();
    void InitData(eng::SceneObject* avata);
    void InitSkin();
    void ChangeMesh(const std::string& type, const std::string& model);
    void CombineMesh();

    eng::Ref<eng::SceneObject> tempAvatar;
    eng::Ref<eng::SceneObject> targetSkeleton;
    std::vector<eng::SceneObject*> allBones;
    appearance::PartLibrary lib;
};

class kkk : public eng::Component {
public:
    eng::Ref<eng::SceneObject> target;
    eng::Ref<eng::SceneObject> source;
    std::vector<eng::Ref<eng::SceneObject>> hips;
    std::vector<std::vector<std::string>> avatarStr = {{"coat", "003"}, {"hair", "003"}, {"pant", "003"},
                                                       {"hand", "003"}, {"foot", "003"}, {"head", "003"}};

    void onStart() override;
    void changeMesh(const std::string& part, const std::string& item);
    /// changeMesh for a part's full name ("coat-004"), for buttons, which pass one argument.
    void wear(const std::string& name);
    const appearance::PartLibrary& library() const { return lib; }

    static void bind(eng::ClassBuilder<kkk>& c);

private:
    appearance::PartLibrary lib;
};

/// A button target that opens a scene by name (the dressing room and the way back from it).
class SceneDoor : public eng::Component {
public:
    void open(const std::string& scene);
    static void bind(eng::ClassBuilder<SceneDoor>& c);
};
