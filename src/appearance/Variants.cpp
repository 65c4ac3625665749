/*
 * Holds components that each merge meshes at start and differ in where the bones come from and who
 * receives the result. hebing, skinmesh and skincombb go through appearance::mergeParts, the first
 * with the active objects of g's tree as candidates, the other two with the bones BoneLookup
 * collects from "Bip001" down. SkinMmeshC puts one mesh on another renderer that keeps its own
 * bones, and Test lays out ten copies of a plain mesh. The four skinned ones take their parts as
 * references or as names, and resolve the names before they merge.
 */
#include "appearance/Variants.h"

#include "appearance/Parts.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/MeshRenderer.h"

namespace appearance {

// The result is the first object that has both the name and a skinned mesh, inactive ones
// included. A null root gives null.
eng::SkinnedMesh* skinnedNamed(eng::SceneObject* root, const std::string& name) {
    for (eng::SceneObject* o : treeDepthFirst(root, true))
        if (o->name() == name)
            if (eng::SkinnedMesh* s = o->getComponent<eng::SkinnedMesh>()) return s;
    return nullptr;
}

// Builds the name map on the first call and returns the same map afterwards, whatever own is
// passed then. It holds plain pointers and is not refreshed here, so bones added, renamed or
// destroyed later are not followed.
const std::map<std::string, eng::SceneObject*>& BoneLookup::get(eng::SceneObject* own, const std::string& who) {
    if (built_) return byName_;
    // Set before the search, so a failed one is neither repeated nor logged again; later callers
    // get the empty map.
    built_ = true;
    eng::SceneObject* top = own->findChild("Bip001");
    // The active tree is searched only when findChild finds nothing, and own is left out because
    // it may bear the same name.
    if (!top)
        for (eng::SceneObject* o : treeDepthFirst(own))
            if (o != own && o->name() == "Bip001") {
                top = o;
                break;
            }
    if (!top) {
        eng::log().error(who + ": no bone \"Bip001\" below it; the merge has no bones to bind to");
        return byName_;
    }
    bool said = false;
    for (eng::SceneObject* o : treeDepthFirst(top)) {
        // emplace leaves an existing entry alone, so the first bone in depth-first order wins. A
        // repeated name stays out of ordered_ as well, which keeps one entry per name in both, and
        // only the first repeat is logged.
        if (!byName_.emplace(o->name(), o).second) {
            if (!said) eng::log().error(who + ": the bone name \"" + o->name() + "\" is used twice below \"Bip001\"; the first is kept");
            said = true;
            continue;
        }
        ordered_.push_back(o);
    }
    return byName_;
}

eng::SceneObject* BoneLookup::operator()(eng::SceneObject* own, const std::string& name, const std::string& who) {
    const auto& m = get(own, who);
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

}  // namespace appearance

namespace {
std::string pathOf(const eng::Component* c, const char* kind) {
    return std::string(kind) + " on \"" + c->object()->path() + "\"";
}

// `into` from `names` below `from` when it is empty; a name not found is said.
void byNames(std::vector<eng::Ref<eng::SkinnedMesh>>& into, eng::SceneObject* from, const std::vector<std::string>& names,
             const std::string& who) {
    if (!into.empty() || names.empty()) return;
    if (!from) {
        eng::log().error(who + ": parts are named but there is no object to find them below");
        return;
    }
    for (const std::string& n : names) {
        // A name not found leaves no gap: with names x and y and x missing, y lands at index 0.
        // skincombb, which reads entries 0 and 1, then sees only one input.
        if (eng::SkinnedMesh* s = appearance::skinnedNamed(from, n)) into.emplace_back(s);
        else eng::log().error(who + ": no skinned mesh \"" + n + "\" below \"" + from->path() + "\"");
    }
}

void byName(eng::Ref<eng::SkinnedMesh>& into, eng::SceneObject* from, const std::string& name, const std::string& who) {
    // An empty name means there is nothing to look for and is passed over silently; a name without
    // an object to search below is logged.
    if (into || name.empty()) return;
    if (eng::SkinnedMesh* s = from ? appearance::skinnedNamed(from, name) : nullptr) into = s;
    else eng::log().error(who + ": no skinned mesh \"" + name + "\"" + (from ? " below \"" + from->path() + "\"" : std::string()));
}

eng::SkinnedMesh* ownSkin(eng::Component* c) {
    eng::SkinnedMesh* s = c->getComponent<eng::SkinnedMesh>();
    return s ? s : c->object()->addComponent<eng::SkinnedMesh>();
}
}  // namespace

// ---- hebing ----------------------------------------------------------------------------------

void hebing::onStart() {
    const std::string who = pathOf(this, "hebing");
    byNames(c1, from.get(), parts, who);
    // The candidates are taken now, from the active objects of the bone source.
    const std::vector<eng::SceneObject*> candidates = appearance::treeDepthFirst(g.get());
    // Stored even when nothing is merged afterwards. The first entry is g itself, which later
    // becomes the root bone; an inactive g leaves the list empty.
    allBones.assign(candidates.begin(), candidates.end());
    std::vector<appearance::MergePiece> pieces;
    for (const auto& r : c1) {
        eng::SkinnedMesh* part = r.get();
        if (!part || !part->mesh) continue;
        part->mesh->ensureSubMesh();
        for (size_t s = 0; s < part->mesh->subMeshes.size(); ++s) pieces.push_back({part, int(s)});
    }
    if (pieces.empty() || candidates.empty()) {
        eng::log().error(who + ": " + (pieces.empty() ? "no part to merge" : "no bone source (g)") + "; nothing merged");
        return;
    }
    appearance::MergeResult r = appearance::mergeParts(pieces, candidates, false, who);
    if (!r.mesh || r.mesh->positions.empty()) {
        eng::log().error(who + ": no part could be merged");
        return;
    }
    // Every part's materials, in order, although the single sub-mesh draws with the first.
    std::vector<eng::MaterialPtr> materials;
    std::vector<const eng::SkinnedMesh*> seen;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const eng::SkinnedMesh* p = pieces[i].part;
        // Pieces of one part stand next to each other, so comparing with the last part seen is
        // enough: pieces A0, A1, B0 add A's materials at A0, nothing at A1 and B's at B0. A part
        // whose first piece was dropped still adds its materials at its next kept one.
        if (!r.kept[i] || (!seen.empty() && seen.back() == p)) continue;
        seen.push_back(p);
        materials.insert(materials.end(), p->materials.begin(), p->materials.end());
    }
    if (materials.empty()) materials.push_back(std::make_shared<eng::Material>());
    eng::SkinnedMesh* receiver = ownSkin(this);
    r.mesh->name = "Combined";
    receiver->mesh = r.mesh;
    receiver->bones = r.bones;
    receiver->materials = materials;
    receiver->rootBone = candidates.front();
    bones = r.bones;
}

void hebing::bind(eng::ClassBuilder<hebing>& c) {
    c.field("g", &hebing::g);
    c.field("skmain", &hebing::skmain);
    c.field("c1", &hebing::c1);
    c.field("bones", &hebing::bones);
    c.field("allBones", &hebing::allBones);
    c.field("from", &hebing::from);
    c.field("parts", &hebing::parts);
}

// ---- skinmesh --------------------------------------------------------------------------------

std::string skinmesh::who() const { return pathOf(this, "skinmesh"); }

void skinmesh::onStart() {
    byName(og, from.get(), ogName, who());
    byName(tagee, from.get(), tageeName, who());
    byName(he, from.get(), heName, who());
    LoadSkinnedMesh(og, tagee);
}

// Merges origin and target into one mesh and gives it to origin and to he. It is also bound as a
// method, so it can run again with other meshes; the bones found by the first lookup are then
// reused.
void skinmesh::LoadSkinnedMesh(eng::Ref<eng::SkinnedMesh> origin, eng::Ref<eng::SkinnedMesh> target) {
    eng::SkinnedMesh* o = origin.get();
    eng::SkinnedMesh* t = target.get();
    if (!o || !t || !o->mesh || !t->mesh) return;
    Bones();
    const std::vector<eng::SceneObject*>& candidates = bones.ordered();
    if (candidates.empty()) return;
    // Each its own sub-mesh, transforms not applied; the bone list follows the bind poses, the
    // origin's bones then the target's, each bound by name below "Bip001".
    appearance::MergeResult r = appearance::mergeParts({{o, -1}, {t, -1}}, candidates, true, who());
    if (!r.mesh || r.mesh->positions.empty()) {
        eng::log().error(who() + ": nothing could be merged; the renderers keep what they had");
        return;
    }
    r.mesh->name = "Combined";
    mm = r.mesh;
    // Looked up by name, so that the root comes from this object's skeleton and not from the one
    // target was bound to. Without a match it is the first candidate, the top "Bip001".
    std::string rootName = t->rootBone ? t->rootBone->name() : std::string();
    eng::SceneObject* root = bones(object(), rootName, who());
    if (!root) root = candidates.front();
    const std::vector<eng::MaterialPtr> material =
        t->materials.empty() ? std::vector<eng::MaterialPtr>{} : std::vector<eng::MaterialPtr>{t->materials.front()};
    // Both renderers share the one mesh, so a change to it shows on both. he may be empty, and it
    // keeps its own materials.
    for (eng::SkinnedMesh* s : {o, he.get()}) {
        if (!s) continue;
        s->mesh = mm;
        s->bones = r.bones;
        s->rootBone = root;
    }
    // origin ends with a single material, the first of target's; if target has none, origin keeps
    // its list.
    if (!material.empty()) o->materials = material;
}

void skinmesh::bind(eng::ClassBuilder<skinmesh>& c) {
    c.field("og", &skinmesh::og);
    c.field("tagee", &skinmesh::tagee);
    c.field("he", &skinmesh::he);
    c.field("from", &skinmesh::from);
    c.field("ogName", &skinmesh::ogName);
    c.field("tageeName", &skinmesh::tageeName);
    c.field("heName", &skinmesh::heName);
    c.computed("mmName", [](const skinmesh& s) { return s.mm ? s.mm->name : std::string(); });
    c.method("LoadSkinnedMesh", &skinmesh::LoadSkinnedMesh);
}

// ---- skincombb -------------------------------------------------------------------------------

std::string skincombb::who() const { return pathOf(this, "skincombb"); }

const std::map<std::string, eng::SceneObject*>& skincombb::Bones() {
    // Tested before get, which fills the list: trans is overwritten by the first successful lookup
    // and left alone afterwards, so later edits to it hold.
    const bool first = bones.ordered().empty();
    const auto& m = bones.get(object(), who());
    if (first) trans.assign(bones.ordered().begin(), bones.ordered().end());
    return m;
}

void skincombb::onStart() {
    byNames(skinnedmeshFilters, from.get(), filters, who());
    eng::SkinnedMesh* in0 = skinnedmeshFilters.size() > 0 ? skinnedmeshFilters[0].get() : nullptr;
    eng::SkinnedMesh* in1 = skinnedmeshFilters.size() > 1 ? skinnedmeshFilters[1].get() : nullptr;
    if (!in0 || !in1 || !in0->mesh || !in1->mesh) {
        eng::log().error(who() + ": needs two skinned meshes in skinnedmeshFilters; nothing merged");
        return;
    }
    a = in0->mesh;
    b = in1->mesh;
    // The lookup first, so that the bone list is there to bind to (by name, entry by entry).
    Bones();
    // mergeParts reads each candidate's name unchecked, so references that are gone are left out
    // here.
    std::vector<eng::SceneObject*> candidates;
    for (const auto& t : trans)
        if (t) candidates.push_back(t.get());
    if (candidates.empty()) return;
    appearance::MergeResult r = appearance::mergeParts({{in0, -1}, {in1, -1}}, candidates, false, who());
    if (!r.mesh || r.mesh->positions.empty()) {
        eng::log().error(who() + ": nothing could be merged");
        return;
    }
    // heb is taken from a second run of the same merge; the name and the receiver below get the
    // mesh of the first run.
    heb = appearance::mergeParts({{in0, -1}, {in1, -1}}, candidates, false, who()).mesh;
    eng::SkinnedMesh* receiver = ownSkin(this);
    r.mesh->name = "Combined";
    receiver->mesh = r.mesh;
    receiver->bones = r.bones;
    receiver->rootBone = bones(object(), "Bip001", who());
    // Its own materials; a renderer that has none draws with the first input's.
    if (receiver->materials.empty()) receiver->materials = in0->materials;
    object()->setActive(true);
}

void skincombb::bind(eng::ClassBuilder<skincombb>& c) {
    c.field("trans", &skincombb::trans);
    c.field("skinnedmeshFilters", &skincombb::skinnedmeshFilters);
    c.field("from", &skincombb::from);
    c.field("filters", &skincombb::filters);
}

// ---- SkinMmeshC ------------------------------------------------------------------------------

void SkinMmeshC::onStart() {
    const std::string who = pathOf(this, "SkinMmeshC");
    byName(skm1, skm1From.get(), skm1Name, who);
    byName(sk2, sk2From.get(), sk2Name, who);
    eng::SkinnedMesh* to = skm1.get();
    eng::SkinnedMesh* in = sk2.get();
    if (!to || !in || !in->mesh) {
        eng::log().error(who + ": needs skm1 and sk2 with a mesh; nothing merged");
        return;
    }
    // Calls mergeMeshes directly: no bone is matched by name here, since skm1's own bones stay in
    // use.
    eng::MeshMergeOptions options;
    options.mergeSubMeshes = false;
    options.applyTransforms = true;
    std::vector<std::string> skipped;
    eng::MeshPtr merged = eng::mergeMeshes({{in->mesh, -1, eng::Mat4(1.0f)}}, options, &skipped);
    for (const std::string& s : skipped) eng::log().error(who + ": skipped " + s);
    if (!merged || merged->positions.empty()) return;
    // skm1 keeps its bones: the new mesh must be bound to as many.
    if (!merged->bindPoses.empty() && merged->bindPoses.size() != to->bones.size()) {
        // Reached with, say, 30 bind poses against 28 bones, and skm1 is then left untouched.
        // Equal counts pass, and the weights use skm1's bones by position, so both meshes must
        // list their bones in the same order.
        eng::log().error(who + ": \"" + in->object()->path() + "\" is bound to " + std::to_string(merged->bindPoses.size()) +
                         " bones and \"" + to->object()->path() + "\" has " + std::to_string(to->bones.size()) +
                         "; it keeps its mesh");
        return;
    }
    to->mesh = merged;
    to->bones = std::vector<eng::Ref<eng::SceneObject>>(to->bones.begin(), to->bones.end());
}

void SkinMmeshC::bind(eng::ClassBuilder<SkinMmeshC>& c) {
    c.field("skm1", &SkinMmeshC::skm1);
    c.field("sk2", &SkinMmeshC::sk2);
    c.field("skm1From", &SkinMmeshC::skm1From);
    c.field("sk2From", &SkinMmeshC::sk2From);
    c.field("skm1Name", &SkinMmeshC::skm1Name);
    c.field("sk2Name", &SkinMmeshC::sk2Name);
}

// ---- Test ------------------------------------------------------------------------------------

void Test::onStart() {
    const std::string who = pathOf(this, "Test");
    std::string error;
    eng::MeshPtr input = mesh.get(error);
    if (!input) {
        eng::log().error(who + ": no mesh to copy" + (error.empty() ? std::string() : ": " + error));
        return;
    }
    // Ten copies, each placed by an object at (10 i, 0, 0), kept as their own sub-meshes.
    eng::SceneObject* placement = world().createObject("Test placement");
    g2 = placement;
    std::vector<eng::MeshMergeEntry> entries;
    // One object is moved and read ten times; each entry takes the matrix of that moment, so x
    // runs 0, 10 and on to 90, where the object stays. The entries share the input mesh.
    for (int i = 0; i < 10; ++i) {
        placement->setPosition(eng::Vec3(10.0f * float(i), 0.0f, 0.0f));
        entries.push_back({input, -1, placement->localToWorld()});
    }
    eng::MeshMergeOptions options;
    options.mergeSubMeshes = false;
    options.applyTransforms = true;
    mesh1 = eng::mergeMeshes(entries, options);
    if (!mesh1 || mesh1->subMeshes.empty()) {
        eng::log().error(who + ": the copies could not be merged");
        return;
    }
    mesh1->name = "Combined";
    eng::MaterialPtr m = material.get(error);
    // The merged mesh stays in mesh1 in this case, but drawing_ is not set, so place has nothing
    // to move.
    if (!m) {
        eng::log().error(who + ": no material to draw with" + (error.empty() ? std::string() : ": " + error));
        return;
    }
    // Its first sub-mesh, drawn by an object of its own on layer 0 that follows the component.
    auto first = std::make_shared<eng::Mesh>(*mesh1);
    // Trimmed on a copy, so mesh1 keeps its full list of sub-meshes. The one left here belongs to
    // the copy at x = 0.
    first->subMeshes.resize(1);
    first->lods.clear();
    eng::SceneObject* d = world().createObject(object()->name() + " drawing");
    d->setLayer(0);
    d->addComponent<eng::MeshHolder>()->setMesh(first);
    d->addComponent<eng::MeshRenderer>()->setSharedMaterial(m);
    drawing_ = d;
    place();
}

void Test::place() {
    // The drawing is not created under this object, so it has to be moved each frame. Before it
    // exists, or once it is gone, nothing happens.
    if (eng::SceneObject* d = drawing_.get()) {
        d->setPosition(object()->position());
        d->setRotation(object()->localRotation());
    }
}

void Test::onFrame() { place(); }

void Test::onDestroyed() {
    // Both objects were created apart from this one, so they are destroyed here; either may never
    // have been made or be gone already.
    if (eng::SceneObject* d = drawing_.get()) world().destroy(d);
    if (eng::SceneObject* p = g2.get()) world().destroy(p);
}

void Test::bind(eng::ClassBuilder<Test>& c) {
    c.field("g2", &Test::g2);
    c.field("mesh", &Test::mesh);
    c.field("material", &Test::material);
    c.computed("mesh1Name", [](const Test& t) { return t.mesh1 ? t.mesh1->name : std::string(); });
    // 0 until the copies are merged; an input with one sub-mesh then gives 10.
    c.computed("mesh1SubMeshes", [](const Test& t) { return int(t.mesh1 ? t.mesh1->subMeshes.size() : 0); });
}
