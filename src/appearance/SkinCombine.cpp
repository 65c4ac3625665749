/*
 * Merges clothing parts into one mesh and puts it on a body's skinned mesh in place of what was
 * there. TriggerClothes collects its pieces at start, picks a receiver when something tagged
 * Player overlaps it, works out where the bones come from and hands all three to the shared
 * SkinCombine instance. That instance holds the bone lists of the latest merge only, so each call
 * overwrites those of the one before.
 */
#include "appearance/SkinCombine.h"

#include "appearance/Parts.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "player/Player.h"

SkinCombine SkinCombine::_instance;

void SkinCombine::CombimMesh(eng::SkinnedMesh* origin, const std::vector<eng::SkinnedMesh*>& target,
                             eng::SceneObject* other) {
    // Cleared ahead of the checks, so a call that merges nothing leaves bones empty instead of
    // showing the previous merge.
    bones.clear();
    allBones.clear();
    if (!origin || !other) return;
    const std::vector<eng::SceneObject*> candidates = appearance::treeDepthFirst(other);
    for (eng::SceneObject* c : candidates) allBones.emplace_back(c);
    std::vector<appearance::MergePiece> pieces;
    std::vector<eng::MaterialPtr> materials;
    for (eng::SkinnedMesh* part : target) {
        if (!part || !part->mesh) continue;
        part->mesh->ensureSubMesh();
        for (size_t s = 0; s < part->mesh->subMeshes.size(); ++s) pieces.push_back({part, int(s)});
    }
    const std::string who = "SkinCombine onto \"" + origin->object()->path() + "\"";
    appearance::MergeResult r = appearance::mergeParts(pieces, candidates, true, who);
    // Nothing on origin has been written yet, so returning here leaves its mesh, bones and
    // materials matching each other.
    if (!r.mesh || r.mesh->positions.empty()) {
        eng::log().warning(who + ": no part could be merged; the renderer keeps what it had");
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A dropped piece has no sub-mesh in the result, so it must add no material either, or the
        // later sub-meshes would draw with the wrong ones. Sub-mesh 2 of a part with two materials
        // uses index 1.
        if (!r.kept[i]) continue;
        const auto& mats = pieces[i].part->materials;
        const size_t s = size_t(pieces[i].subMesh);
        materials.push_back(mats.empty() ? std::make_shared<eng::Material>() : mats[std::min(s, mats.size() - 1)]);
    }
    r.mesh->name = "Combined";
    origin->mesh = r.mesh;
    origin->bones = r.bones;
    origin->materials = materials;
    if (!candidates.empty()) origin->rootBone = candidates.front();
    bones = r.bones;
}

void TriggerClothes::onStart() {
    if (!a.empty()) return;
    for (const std::string& name : pieces) {
        eng::SkinnedMesh* found = nullptr;
        // An object with the right name but no skinned mesh does not end the search, and inactive
        // objects are searched too.
        for (eng::SceneObject* o : appearance::treeDepthFirst(object(), true))
            if (o->name() == name)
                if ((found = o->getComponent<eng::SkinnedMesh>())) break;
        if (found) a.emplace_back(found);
        else eng::log().error("TriggerClothes on \"" + object()->path() + "\": no skinned mesh \"" + name + "\" below it");
    }
    // The pieces show on the volume until it is picked up, as they are.
}

void TriggerClothes::onOverlapBegin(const eng::Contact& c) {
    if (c.tag == "Player") {
        eng::Ref<eng::SkinnedMesh> receiver = m;
        if (!receiver) {
            Player* p = Player::_Player.get();
            // The cast also gives null when the player's renderer is not a skinned mesh; the
            // search by name then takes over.
            auto* body = p ? dynamic_cast<eng::SkinnedMesh*>(p->skmesh.get()) : nullptr;
            // A player whose body renderer is not set: the skinned mesh of its figure named
            // "Body", the part the clothes replace.
            if (!body && p)
                for (eng::SkinnedMesh* s : p->object()->getComponentsInTree<eng::SkinnedMesh>())
                    if (s->object()->name() == "Body") {
                        body = s;
                        break;
                    }
            receiver = body;
        }
        if (receiver) hebing(receiver, c.object);
        else eng::log().error("TriggerClothes on \"" + object()->path() + "\": the player has no body renderer to dress");
    }
    object()->setActive(false);
}

void TriggerClothes::hebing(eng::Ref<eng::SkinnedMesh> m1, eng::Ref<eng::SceneObject>) {
    if (a.empty() || !m1) return;
    std::vector<eng::SkinnedMesh*> parts;
    for (const auto& p : a)
        if (p) parts.push_back(p.get());
    // The bone source: g2, else the receiver's own skeleton (the top of the model its bones are
    // in), so that the clothes move with the one who wears them.
    eng::SceneObject* source = g2.get();
    if (!source) {
        eng::SceneObject* bone = m1->rootBone.get();
        if (!bone && !m1->bones.empty()) bone = m1->bones.front().get();
        // Climbs while the parent's name begins with "Bip001": from "Bip001 Spine" under "Bip001
        // Pelvis" under "Bip001" it stops at "Bip001" if the next parent is named otherwise. With
        // neither a root bone nor a first bone, the volume's own object is the source.
        source = bone ? bone : object();
        while (source->parent() && source->parent()->name().rfind("Bip001", 0) == 0) source = source->parent();
    }
    SkinCombine::_instance.CombimMesh(m1.get(), parts, source);
}

void TriggerClothes::bind(eng::ClassBuilder<TriggerClothes>& c) {
    c.field("a", &TriggerClothes::a);
    c.field("m", &TriggerClothes::m);
    c.field("g2", &TriggerClothes::g2);
    c.field("pieces", &TriggerClothes::pieces);
    c.method("hebing", &TriggerClothes::hebing);
}
