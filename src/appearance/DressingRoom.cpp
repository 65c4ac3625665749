/*
 * Indexes a library's skinned meshes by kind and item, puts chosen items on one holder per kind
 * under a skeleton, and rebinds their bones by name. DressingRoom does this once at start, then
 * merges the holders onto its own object and destroys them. kkk stops short of the merge and
 * leaves the holders in place, so a later call can swap one kind. Indexing has to come before
 * wearing, since it makes the holders. SceneDoor stands apart and only requests a scene by name.
 */
#include "appearance/DressingRoom.h"

#include "appearance/Parts.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "scene/SceneManager.h"

namespace appearance {

eng::SkinnedMesh* PartLibrary::holder(const std::string& kind) const {
    for (const auto& [k, h] : holders)
        if (k == kind) return h.get();
    return nullptr;
}

void PartLibrary::index(eng::SceneObject* library, eng::SceneObject* skeletonRoot, bool includeInactive,
                        const std::string& who) {
    if (!library || !skeletonRoot) return;
    for (eng::SceneObject* o : treeDepthFirst(library, includeInactive)) {
        auto* part = o->getComponent<eng::SkinnedMesh>();
        if (!part) continue;
        std::string kind, item;
        if (!splitPartName(o->name(), kind, item)) {
            eng::log().warning(who + ": library part \"" + o->name() + "\" is not named kind-item; passed over");
            continue;
        }
        // With coat-003 and then coat-004, the first makes the coat holder and the second only
        // adds an entry to items.
        if (!items.count(kind)) {
            items[kind];
            eng::SceneObject* h = skeletonRoot->world().createObject(kind, skeletonRoot);
            h->setLocalPosition(o->localPosition());
            h->setLocalRotation(o->localRotation());
            holders.emplace_back(kind, h->addComponent<eng::SkinnedMesh>());
        }
        // When two parts share kind and item, the later one in the walk replaces the earlier; the
        // holder keeps the placement of the first.
        items[kind][item] = part;
    }
}

bool PartLibrary::wear(const std::string& kind, const std::string& item, const std::vector<eng::SceneObject*>& candidates,
                       const std::string& who) {
    auto k = items.find(kind);
    eng::SkinnedMesh* h = holder(kind);
    if (k == items.end() || !h) {
        eng::log().warning(who + ": the library has no kind \"" + kind + "\"");
        return false;
    }
    auto it = k->second.find(item);
    eng::SkinnedMesh* part = it == k->second.end() ? nullptr : it->second.get();
    if (!part) {
        eng::log().warning(who + ": the library has no item \"" + item + "\" of kind \"" + kind + "\"");
        return false;
    }
    // One entry per source bone, found or not, because vertex weights refer to bones by position.
    // With bones A, B, C and no candidate named B, the list becomes A, first candidate, C;
    // dropping B would put C in B's place.
    std::vector<eng::Ref<eng::SceneObject>> bones;
    for (const std::string& name : boneNames(*part)) {
        eng::SceneObject* b = firstNamed(candidates, name);
        bones.emplace_back(b ? b : (candidates.empty() ? nullptr : candidates.front()));
    }
    h->mesh = part->mesh;
    h->bones = std::move(bones);
    h->materials = part->materials;
    h->rootBone = firstNamed(candidates, "Bip001");
    return true;
}

}  // namespace appearance

// ---- DressingRoom ------------------------------------------------------------------------------

void DressingRoom::onStart() {
    // LoadResourse fills the references InitData reads, and InitData makes the holders InitSkin
    // dresses, so the order is fixed. If a model fails to load, InitData returns at once and each
    // ChangeMesh only logs.
    LoadResourse();
    InitData(tempAvatar.get());
    InitSkin();
}

void DressingRoom::LoadResourse() {
    const std::string who = "DressingRoom on \"" + object()->path() + "\"";
    if (eng::SceneObject* source = appearance::loadPart(world(), "FemaleSource", object(), who)) {
        tempAvatar = source;
        // The library itself stays hidden, which is why InitData indexes with inactive objects
        // included; the walk would return nothing otherwise.
        source->setActive(false);
    }
    if (eng::SceneObject* sk = appearance::loadPart(world(), "targetmodel", object(), who)) {
        targetSkeleton = sk;
        // Taken before index adds the holders under this skeleton, so the bone candidates contain
        // no holder objects.
        allBones = appearance::treeDepthFirst(sk);
    }
}

void DressingRoom::InitData(eng::SceneObject* avata) {
    if (!avata || !targetSkeleton) return;
    lib.index(avata, targetSkeleton.get(), true, "DressingRoom on \"" + object()->path() + "\"");
}

void DressingRoom::InitSkin() {
    // This order does not set the merge order: CombineMesh goes by lib.holders, which follows the
    // library's tree.
    for (const char* kind : {"coat", "head", "hair", "pant", "foot", "hand"}) ChangeMesh(kind, "003");
    CombineMesh();
}

void DressingRoom::ChangeMesh(const std::string& type, const std::string& model) {
    // Each bone binds to its first namesake (binding every namesake would lengthen the list and
    // shift every later bone of the merge).
    lib.wear(type, model, allBones, "DressingRoom on \"" + object()->path() + "\"");
}

void DressingRoom::CombineMesh() {
    const std::string who = "DressingRoom on \"" + object()->path() + "\"";
    std::vector<appearance::MergePiece> pieces;
    std::vector<eng::MaterialPtr> materials;
    for (const auto& [kind, h] : lib.holders) {
        eng::SkinnedMesh* holder = h.get();
        if (!holder || !holder->mesh) continue;
        holder->mesh->ensureSubMesh();
        for (size_t s = 0; s < holder->mesh->subMeshes.size(); ++s) pieces.push_back({holder, int(s)});
    }
    appearance::MergeResult r = appearance::mergeParts(pieces, allBones, true, who);
    // The merge keeps sub-meshes apart, so materials must gain one entry per kept piece and none
    // for a dropped one. A sub-mesh past the end of the material list takes the last: three
    // sub-meshes with two materials use 0, 1, 1.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (r.kept[i]) {
            const auto& mats = pieces[i].part->materials;
            materials.push_back(mats.empty() ? std::make_shared<eng::Material>()
                                             : mats[std::min(size_t(pieces[i].subMesh), mats.size() - 1)]);
        }
    // The holders can go only now, since the pieces point at them until the materials are read.
    for (const auto& [kind, h] : lib.holders)
        if (eng::SkinnedMesh* holder = h.get()) {
            holder->object()->setActive(false);
            world().destroy(holder->object());
        }
    if (!r.mesh || r.mesh->positions.empty()) return;
    eng::SkinnedMesh* own = object()->getComponent<eng::SkinnedMesh>();
    if (!own) own = object()->addComponent<eng::SkinnedMesh>();
    own->mesh = r.mesh;
    own->bones = r.bones;
    own->materials = materials;
    own->rootBone = appearance::firstNamed(allBones, "Bip001");
}

void DressingRoom::bind(eng::ClassBuilder<DressingRoom>&) {}

// ---- kkk ---------------------------------------------------------------------------------------

void kkk::onStart() {
    const std::string who = "kkk on \"" + object()->path() + "\"";
    if (!target || !source) {
        eng::log().error(who + ": needs a source (the library) and a target (the skeleton)");
        return;
    }
    // Inactive parts are not indexed here, and an inactive source gives an empty library.
    lib.index(source.get(), target.get(), false, who);
    hips.clear();
    // Read after indexing, so hips also contains the holder objects. With an active target its
    // first entry is the target itself, the fallback for unmatched bones.
    for (eng::SceneObject* o : appearance::treeDepthFirst(target.get())) hips.emplace_back(o);
    for (const auto& row : avatarStr)
        if (row.size() >= 2) changeMesh(row[0], row[1]);
}

void kkk::changeMesh(const std::string& part, const std::string& item) {
    // Rebuilt on each call without the objects that are gone, because firstNamed reads its
    // candidates unchecked.
    std::vector<eng::SceneObject*> candidates;
    for (const auto& h : hips)
        if (h) candidates.push_back(h.get());
    lib.wear(part, item, candidates, "kkk on \"" + object()->path() + "\"");
}

void kkk::wear(const std::string& name) {
    std::string kind, item;
    if (!appearance::splitPartName(name, kind, item)) {
        eng::log().warning("kkk on \"" + object()->path() + "\": \"" + name + "\" is not a kind-item name");
        return;
    }
    changeMesh(kind, item);
}

void kkk::bind(eng::ClassBuilder<kkk>& c) {
    c.field("target", &kkk::target);
    c.field("source", &kkk::source);
    c.field("avatarStr", &kkk::avatarStr);
    c.method("changeMesh", &kkk::changeMesh);
    c.method("wear", &kkk::wear);
}

void SceneDoor::open(const std::string& scene) {
    eng::SceneManager* scenes = world().module<eng::SceneManager>();
    if (!scenes || !scenes->hasScene(scene)) {
        eng::log().error("SceneDoor on \"" + object()->path() + "\": no scene \"" + scene + "\" to open");
        return;
    }
    scenes->requestLoad(scene);
}

void SceneDoor::bind(eng::ClassBuilder<SceneDoor>& c) { c.method("open", &SceneDoor::open); }
