/*
 * Merges a character's separate parts into one skinned mesh with one texture. onStart() loads the
 * default parts under the target, and a routine calls Combine() a frame later; Combine() merges
 * the meshes, packs their main textures into an atlas, moves the texture coordinates to match and
 * destroys the loaded parts. The lists of pieces, images, meshes and atlas rectangles are matched
 * by index alone, so whatever is left out of one must be left out of the others.
 */
#include "appearance/CharacterCombine.h"

#include <chrono>
#include <sstream>

#include "appearance/Parts.h"
#include "core/Log.h"
#include "core/Routine.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "render/SkinnedMesh.h"
#include "render/TexturePacker.h"

namespace {

// The index is the slot number shared with targetParts; an empty path leaves its slot without a
// part.
const char* kPartPaths[9] = {"Model/Player/GirlPlayer/Head/Head0000/M", "Model/Player/GirlPlayer/Face/Face0000/M",
                             "Model/Player/GirlPlayer/Hair/Hair0000/M", "",
                             "Model/Player/GirlPlayer/Body/Body0000/M", "Model/Player/GirlPlayer/Leg/Leg0000/M",
                             "Model/Player/GirlPlayer/Hand/Hand0000/M", "Model/Player/GirlPlayer/Foot/Foot0000/M",
                             "Model/Player/GirlPlayer/Wing/Wing0001/M"};

eng::Routine doCombine(CharacterCombine* self, eng::Ref<eng::SceneObject> target) {
    // The target is looked up again after the wait, since it may be destroyed during that frame.
    co_await eng::nextFrame();
    if (eng::SceneObject* t = target.get()) self->Combine(t);
}

}  // namespace

// Gives the smallest power of two strictly above the input, from 2 up to 1024, where ten doublings
// end. 300 gives 512, 512 gives 1024, 5000 gives 1024 and 0 gives 2.
std::int32_t CharacterCombine::get2Pow(std::int32_t into) {
    std::int32_t v = 1;
    for (int i = 0; i < 10 && v <= into; ++i) v *= 2;
    return std::max(v, 2);
}

void CharacterCombine::onStart() {
    // Overwrites the bound field at each start, so paths set on it beforehand are lost.
    for (size_t i = 0; i < 9; ++i) defaultEquipPartPaths[i] = kPartPaths[i];
    // Slots whose part is not loaded keep an empty reference, which the clean-up in Combine()
    // skips.
    targetParts.assign(9, eng::Ref<eng::SceneObject>());
    eng::SceneObject* t = target.get();
    if (!t) {
        eng::log().error("CharacterCombine on \"" + object()->path() + "\": no target");
        return;
    }
    if (eng::SkinnedMesh* own = t->getComponent<eng::SkinnedMesh>()) world().destroy(own);
    const std::string who = "CharacterCombine on \"" + object()->path() + "\"";
    for (size_t i = 0; i < 9; ++i) {
        if (defaultEquipPartPaths[i].empty()) continue;
        eng::SceneObject* part = appearance::loadPart(world(), defaultEquipPartPaths[i], t, who);
        if (!part) continue;
        // Keeps the loose part far below its normal place until the merged mesh replaces it.
        part->setLocalPosition(eng::Vec3(0, -1000, 0));
        targetParts[i] = part;
    }
    startRoutine(doCombine(this, target));
}

void CharacterCombine::Combine(eng::SceneObject* root) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string who = "CharacterCombine on \"" + object()->path() + "\"";
    const std::vector<eng::SceneObject*> candidates = appearance::treeDepthFirst(root);
    std::vector<eng::SkinnedMesh*> parts;
    for (eng::SceneObject* o : candidates)
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (auto* s = dynamic_cast<eng::SkinnedMesh*>(o->componentAt(i)); s && o != root && s->enabled() && !s->isDestroyed())
                parts.push_back(s);
    // Parts that would break the match of rectangles, coordinates and bones are left out first.
    std::vector<appearance::MergePiece> pieces;
    std::vector<eng::TexturePtr> images;
    for (eng::SkinnedMesh* p : parts) {
        const std::string name = "part \"" + p->object()->path() + "\"";
        // Only the first material counts, since the atlas takes one image per part; a missing
        // material gives null and the part is left out below.
        eng::TexturePtr tex = p->materials.empty() || !p->materials[0] ? nullptr : p->materials[0]->getTexture("_MainTex");
        if (!p->mesh || p->mesh->subMeshes.size() > 1) {
            eng::log().warning(who + ": " + name + " has no mesh or more than one sub-mesh; left out");
            continue;
        }
        // The rewritten coordinates must match the merged vertices one for one, so a part with a
        // different count would shift those of every part after it.
        if (p->mesh->uvs.size() != p->mesh->positions.size() || !tex || tex->width() <= 0) {
            eng::log().warning(who + ": " + name + " has no texture coordinates or no main texture; left out");
            continue;
        }
        pieces.push_back({p, -1});
        images.push_back(tex);
    }
    appearance::MergeResult r = appearance::mergeParts(pieces, candidates, false, who);
    // What the merge itself left out (a bone the skeleton lacks) leaves its picture out too.
    std::vector<eng::TexturePtr> keptImages;
    std::vector<const eng::Mesh*> keptMeshes;
    // The summed sizes set the atlas size: two 256 by 256 images give 512 each way, which
    // get2Pow() raises to 1024.
    int W = 0, H = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (r.kept[i]) {
            keptImages.push_back(images[i]);
            keptMeshes.push_back(pieces[i].part->mesh.get());
            W += images[i]->width();
            H += images[i]->height();
        }
    eng::SkinnedMesh* own = root->getComponent<eng::SkinnedMesh>();
    if (!own || own->isDestroyed()) own = root->addComponent<eng::SkinnedMesh>();
    // On this return and the one after packing, the loaded parts are not destroyed and the target
    // gets no merged mesh.
    if (!r.mesh || keptMeshes.empty()) {
        eng::log().error(who + ": no part could be merged");
        return;
    }
    auto atlas = std::make_shared<eng::Texture2D>(get2Pow(W), get2Pow(H), eng::Vec4(0, 0, 0, 1));
    std::string error;
    const std::vector<eng::AtlasRect> rects = eng::packTextures(*atlas, keptImages, 0, 2048, &error);
    if (rects.size() != keptImages.size()) {
        eng::log().error(who + ": the atlas could not be packed: " + error);
        return;
    }
    std::vector<eng::Vec2> uvs;
    uvs.reserve(r.mesh->positions.size());
    // Depends on mergeParts() placing the vertices of the kept pieces one after another in this
    // same order.
    for (size_t p = 0; p < keptMeshes.size(); ++p) {
        const eng::AtlasRect& a = rects[p];
        for (const eng::Vec2& uv : keptMeshes[p]->uvs) {
            // A coordinate outside 0 to 1 would reach into a neighbour's picture, so it is clamped
            // to the edge. In a rectangle from 0.5 to 1.0, u = 0.5 becomes 0.75 and u = 1.2
            // becomes 1.0.
            const eng::Vec2 c = glm::clamp(uv, eng::Vec2(0.0f), eng::Vec2(1.0f));
            uvs.emplace_back(a.xMin + (a.xMax - a.xMin) * c.x, a.yMin + (a.yMax - a.yMin) * c.y);
        }
    }
    r.mesh->uvs = std::move(uvs);
    r.mesh->name = "CharacterCombined";
    r.mesh->markChanged();
    std::string matError;
    eng::MaterialPtr base = material.get(matError);
    // The atlas goes into a copy, so the source material keeps its own texture for other users;
    // without a source a default material is used.
    auto copy = std::make_shared<eng::Material>(base ? *base : eng::Material());
    copy->setTexture("_MainTex", atlas);
    own->mesh = r.mesh;
    // Comes from the same merge as the mesh, whose vertices refer to bones by their index in this
    // list, so the two must be set together.
    own->bones = r.bones;
    own->materials = {copy};
    eng::SceneObject* hips = appearance::firstNamed(candidates, "Bip001");
    own->rootBone = hips ? hips : root;
    // Done last, when the merged mesh no longer needs the parts' meshes and pictures.
    for (auto& part : targetParts)
        if (eng::SceneObject* o = part.get()) world().destroy(o);
    const float ms = std::chrono::duration<float>(std::chrono::steady_clock::now() - t0).count() * 1000.0f;
    std::ostringstream text;
    text << ms;
    eng::log().info("合并耗时 : " + text.str() + " ms");
}

void CharacterCombine::bind(eng::ClassBuilder<CharacterCombine>& c) {
    c.field("target", &CharacterCombine::target);
    c.field("material", &CharacterCombine::material);
    c.field("targetParts", &CharacterCombine::targetParts);
    c.field("defaultEquipPartPaths", &CharacterCombine::defaultEquipPartPaths);
}
