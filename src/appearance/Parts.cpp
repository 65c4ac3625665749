/*
 * Supplies the steps the dressing components share: splitting part names, flattening a skeleton
 * into a candidate list, loading models by path, and merging skinned pieces with their bones
 * rebound by name. The candidate list ties them together: treeDepthFirst makes it parent before
 * child, firstNamed takes the first match in it, and mergeParts turns the merge's bone indices
 * back into its objects. Nothing is kept here between calls.
 */
#include "appearance/Parts.h"

#include <filesystem>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "model/Model.h"

namespace appearance {

bool splitPartName(const std::string& name, std::string& kind, std::string& item) {
    const size_t dash = name.find('-');
    if (dash == std::string::npos || dash == 0) return false;
    const size_t next = name.find('-', dash + 1);
    // For "hair-003-b" the hyphens are at 4 and 8, so 8 - 4 - 1 = 3 characters are taken.
    // "coat--1" gives an empty item and is refused; kind and item are written only after that
    // check.
    const std::string it = name.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
    if (it.empty()) return false;
    kind = name.substr(0, dash);
    item = it;
    return true;
}

namespace {
void walk(eng::SceneObject* o, bool includeInactive, std::vector<eng::SceneObject*>& out) {
    // activeSelf is enough here because treeDepthFirst has tested the root's ancestors and an
    // inactive object ends its branch.
    if (!o || o->isDestroyed() || (!includeInactive && !o->activeSelf())) return;
    out.push_back(o);
    for (size_t i = 0; i < o->childCount(); ++i) walk(o->child(i), includeInactive, out);
}
}  // namespace

std::vector<eng::SceneObject*> treeDepthFirst(eng::SceneObject* root, bool includeInactive) {
    std::vector<eng::SceneObject*> out;
    if (root && (includeInactive || root->activeInHierarchy())) walk(root, includeInactive, out);
    return out;
}

eng::SceneObject* firstNamed(const std::vector<eng::SceneObject*>& candidates, const std::string& name) {
    for (eng::SceneObject* c : candidates)
        if (c->name() == name) return c;
    return nullptr;
}

std::vector<std::string> boneNames(const eng::SkinnedMesh& s) {
    std::vector<std::string> out;
    for (const auto& b : s.bones) out.push_back(b.get() ? b->name() : std::string());
    return out;
}

eng::SceneObject* loadPart(eng::World& world, const std::string& path, eng::SceneObject* parent, const std::string& who) {
    const std::string ext = std::filesystem::path(path).extension().string();
    // Other endings count as part of the name: "hat.v2" has the extension ".v2" and becomes
    // "hat.v2.gltf".
    const std::string file = ext == ".gltf" || ext == ".glb" ? path : path + ".gltf";
    std::string error;
    eng::ModelPtr m = eng::Model::load(file, error);
    if (!m) {
        eng::log().error(who + ": part \"" + path + "\" not loaded: " + error);
        return nullptr;
    }
    return m->instantiate(world, parent, std::filesystem::path(path).filename().string());
}

MergeResult mergeParts(const std::vector<MergePiece>& pieces, const std::vector<eng::SceneObject*>& candidates,
                       bool keepSubMeshes, const std::string& who) {
    MergeResult out;
    std::vector<std::string> names;
    names.reserve(candidates.size());
    for (eng::SceneObject* c : candidates) names.push_back(c->name());
    std::vector<eng::SkinnedMergeEntry> entries;
    // A piece without a part still gets an entry, so that entry i and merged.parts[i] both belong
    // to piece i.
    for (const MergePiece& p : pieces) {
        eng::SkinnedMergeEntry e;
        e.entry.mesh = p.part ? p.part->mesh : nullptr;
        e.entry.subMesh = p.subMesh;
        if (p.part) {
            e.boneNames = boneNames(*p.part);
            e.label = who + ": part \"" + p.part->object()->path() + "\"";
        }
        entries.push_back(std::move(e));
    }
    eng::MeshMergeOptions options;
    options.mergeSubMeshes = !keepSubMeshes;
    options.applyTransforms = false;
    eng::SkinnedMerge merged = eng::mergeSkinnedMeshes(entries, names, options, 0);
    out.mesh = merged.mesh;
    // The indices refer to names, which was filled in candidate order. One outside the list
    // becomes an empty reference instead of being dropped, so later bones keep their places.
    for (int b : merged.bones)
        out.bones.push_back(b >= 0 && size_t(b) < candidates.size() ? eng::Ref<eng::SceneObject>(candidates[size_t(b)])
                                                                     : eng::Ref<eng::SceneObject>());
    out.kept.assign(pieces.size(), true);
    for (size_t i = 0; i < merged.parts.size() && i < pieces.size(); ++i) out.kept[i] = !merged.parts[i].skipped;
    return out;
}

}  // namespace appearance
