// Merging skinned meshes with bones bound by name, on small parts made here and on real models,
// and the texture packer.
#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "core/Log.h"
#include "core/World.h"
#include "model/Model.h"
#include "render/TexturePacker.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The directory comes from the GAME_TEST_DIR macro set by the build, so the tests that load real
// models do not depend on the working directory.
const fs::path kModels = fs::path(GAME_TEST_DIR) / "model/data/models";

// A part: one triangle a sub-mesh, vertex v of sub-mesh s leaning on bone (s + v) % bones.
MeshPtr part(int subMeshes, int bones, float x) {
    auto m = std::make_shared<Mesh>();
    for (int s = 0; s < subMeshes; ++s) {
        // Taken before the three pushes, so the indices below count from the start of the whole
        // mesh, not of the sub-mesh: sub-mesh 1 has base 3 and the indices 3, 5, 4.
        const std::uint32_t base = std::uint32_t(m->positions.size());
        for (int v = 0; v < 3; ++v) {
            m->positions.push_back({x + float(v), float(s), 0});
            BoneWeight w;
            // With two sub-meshes and two bones, sub-mesh 0 leans on bones 0, 1, 0 and sub-mesh 1
            // on 1, 0, 1. Only slot 0 has weight; the zeros in the other slots are filler.
            w.bone = {(s + v) % bones, 0, 0, 0};
            w.weight = {1, 0, 0, 0};
            m->boneWeights.push_back(w);
        }
        m->indices.insert(m->indices.end(), {base, base + 2, base + 1});
        m->subMeshes.push_back({std::uint32_t(s * 3), 3});
    }
    // Each bone gets its own bind pose, moved up by its index, so a vertex joined to the wrong
    // bone of its part also shows as a wrong matrix.
    for (int b = 0; b < bones; ++b) m->bindPoses.push_back(glm::translate(Mat4(1.0f), Vec3(0, float(b), 0)));
    return m;
}

// Every merged vertex must still lean on a bone of the same name, with that bone's bind pose.
void expectBonesFollowNames(const SkinnedMerge& r, const std::vector<SkinnedMergeEntry>& entries,
                            const std::vector<std::string>& candidates) {
    // A fatal assertion returns from this helper only; the calling test carries on after it.
    ASSERT_EQ(r.bones.size(), r.mesh->bindPoses.size());
    for (size_t e = 0; e < entries.size(); ++e) {
        // `parts` runs parallel to the entries and keeps a slot for a refused one, so the same
        // index serves both lists.
        const MeshMergePart& p = r.parts[e];
        if (p.skipped) continue;
        const Mesh& src = *entries[e].entry.mesh;
        std::vector<std::uint32_t> used;
        // A negative sub-mesh index stands for the whole mesh, whose vertices are expected in
        // their source order.
        if (entries[e].entry.subMesh < 0) {
            for (std::uint32_t v = 0; v < src.positions.size(); ++v) used.push_back(v);
        } else {
            const SubMesh s = src.subMeshes[size_t(entries[e].entry.subMesh)];
            // The set drops repeated indices and sorts the rest, which is the order expected of
            // the merged vertices: indices 3, 5, 4 become vertices 3, 4, 5, so k = 1 is source
            // vertex 4.
            std::set<std::uint32_t> set(src.indices.begin() + s.indexStart, src.indices.begin() + s.indexStart + s.indexCount);
            used.assign(set.begin(), set.end());
        }
        // Fatal, because the loop below uses k to index both the source list and the merged
        // vertices.
        ASSERT_EQ(p.vertexCount, used.size());
        for (size_t k = 0; k < used.size(); ++k) {
            const BoneWeight& before = src.boneWeights[used[k]];
            const BoneWeight& after = r.mesh->boneWeights[p.firstVertex + k];
            for (int j = 0; j < 4; ++j) {
                // An influence without weight does not move the vertex, so its bone index is free
                // to differ after the merge.
                if (before.weight[size_t(j)] == 0) continue;
                // Both sides are brought to a name: the source index goes through the entry's own
                // bone names, the merged index through `r.bones` to a candidate. Two candidates of
                // the same name are equal here, so which of them was bound has to be checked by
                // the caller.
                const std::string& name = entries[e].boneNames[size_t(before.bone[size_t(j)])];
                const int merged = after.bone[size_t(j)];
                EXPECT_EQ(candidates[size_t(r.bones[size_t(merged)])], name) << "entry " << e << " vertex " << k;
                // Compared exactly, without a tolerance: the merge must carry the matrix over
                // unchanged.
                EXPECT_EQ(r.mesh->bindPoses[size_t(merged)], src.bindPoses[size_t(before.bone[size_t(j)])]);
            }
        }
    }
}

}  // namespace

TEST(SkinnedMerge, PartsKeptApartOrMergedBindBonesByName) {
    // "Spine" stands at 2 and at 4, so the bone list expected below also shows which of two equal
    // names is bound.
    const std::vector<std::string> skeleton = {"Bip001", "Hips", "Spine", "Head", "Spine"};
    const MeshPtr a = part(1, 2, 0), b = part(2, 2, 10);
    // One entry per sub-mesh, as the clothes merge makes them: the second part comes twice.
    const std::vector<SkinnedMergeEntry> entries = {
        {{a, 0}, {"Hips", "Spine"}, "a"}, {{b, 0}, {"Spine", "Head"}, "b"}, {{b, 1}, {"Spine", "Head"}, "b"}};
    for (bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "kept apart" : "merged");
        // The first option folds all entries into one sub-mesh; it is the only thing that differs
        // between the two rounds.
        const SkinnedMerge r = mergeSkinnedMeshes(entries, skeleton, {!apart, false});
        EXPECT_TRUE(r.rejected.empty());
        EXPECT_EQ(r.mesh->subMeshes.size(), apart ? 3u : 1u);
        // Three entries of three vertices. Each entry of the second part brings only its own
        // sub-mesh's vertices; bringing the whole mesh each time would give 3 + 6 + 6 = 15.
        EXPECT_EQ(r.mesh->vertexCount(), 9u);
        EXPECT_EQ(r.mesh->validate(), "");
        // The first part's bones, then the second part's twice; "Spine" binds to the first of its name.
        EXPECT_EQ(r.bones, (std::vector<int>{1, 2, 2, 3, 2, 3}));
        expectBonesFollowNames(r, entries, skeleton);
    }
}

TEST(SkinnedMerge, AMissingBoneNeverShiftsTheBonesAfterIt) {
    const std::vector<std::string> skeleton = {"Bip001", "Hips", "Spine", "Head"};
    // "Tail" is missing: in the first part a vertex leans on it, in the second none does.
    const MeshPtr tailed = part(1, 3, 0);
    // With two bones the vertices lean on 0, 1, 0, so the third bone added next has a name and a
    // bind pose but no vertex on it.
    MeshPtr spare = part(1, 2, 5);
    spare->bindPoses.push_back(Mat4(2.0f));
    const MeshPtr last = part(1, 3, 10);
    const std::vector<SkinnedMergeEntry> entries = {{{tailed, 0}, {"Hips", "Tail", "Head"}, "tailed"},
                                                    {{spare, 0}, {"Spine", "Head", "Tail"}, "spare"},
                                                    {{last, 0}, {"Head", "Spine", "Hips"}, "last"}};
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    // The last argument is the candidate put in for a missing bone that no vertex needs. It
    // appears as the 0 in third place of the bones expected below, keeping the later bones in
    // their slots.
    const SkinnedMerge r = mergeSkinnedMeshes(entries, skeleton, {false, false}, 0);
    // Removed before the first fatal assertion, which would otherwise leave the test early with
    // the sink still attached to the shared log.
    log().removeSink(capture);
    ASSERT_EQ(r.rejected.size(), 1u);
    EXPECT_NE(r.rejected[0].find("\"tailed\""), std::string::npos) << r.rejected[0];
    EXPECT_NE(r.rejected[0].find("\"Tail\""), std::string::npos) << r.rejected[0];
    EXPECT_TRUE(r.parts[0].skipped);
    ASSERT_EQ(r.filled.size(), 1u);
    EXPECT_NE(r.filled[0].find("\"spare\""), std::string::npos);
    EXPECT_EQ(r.bones, (std::vector<int>{2, 3, 0, 3, 2, 1}));
    EXPECT_EQ(r.mesh->subMeshes.size(), 2u);
    expectBonesFollowNames(r, entries, skeleton);
    EXPECT_TRUE(capture->containsSince(0, "\"tailed\""));
    // Names and bind poses that differ in number: refused too.
    const SkinnedMerge odd = mergeSkinnedMeshes({{{last, 0}, {"Head"}, "odd"}}, skeleton);
    ASSERT_EQ(odd.rejected.size(), 1u);
    EXPECT_NE(odd.rejected[0].find("1 bone names for 3 bind poses"), std::string::npos);
}

namespace {

// Loads a model, instantiates it in its own world and prepares the input of a merge by bone name.
// `names[i]` belongs to `candidates[i]`, and `sources[e]` is the component that `entries[e]` was
// made from, so a bone or entry index from the merge result leads straight back to a scene object.
// If loading fails the lists stay empty and `root` null, so a test must check `model` before using
// anything else.
struct RobotMerge {
    World world;
    ModelPtr model;
    SceneObject* root = nullptr;
    std::vector<SceneObject*> candidates;  // depth first from the root
    std::vector<std::string> names;
    std::vector<SkinnedMergeEntry> entries;
    std::vector<SkinnedMesh*> sources;  // by entry

    explicit RobotMerge(const fs::path& file, bool perSubMesh) {
        std::string error;
        model = Model::loadFile(file.string(), error);
        // A constructor cannot use googletest's fatal assertions, so the failure is recorded here
        // and the tests stop on their own check of `model`.
        EXPECT_TRUE(model) << error;
        if (!model) return;
        root = model->instantiate(world);
        // The bone source is the skeleton (mesh nodes may share a name with a bone), or the
        // whole tree where there are several.
        auto skinned = root->getComponentsInTree<SkinnedMesh>(true);
        // The starting object matters because a name binds to its first match: a mesh node met
        // before a bone of the same name would be taken instead.
        collect(model->skins.size() == 1 && !skinned.empty() ? skinned[0]->rootBone.get() : root);
        for (SkinnedMesh* sm : root->getComponentsInTree<SkinnedMesh>(true)) {
            std::vector<std::string> bones;
            for (const auto& b : sm->bones) bones.push_back(b->name());
            // Without `perSubMesh` the mesh gives a single entry with sub-mesh -1, the whole mesh.
            // Otherwise the component is repeated in `sources` for each sub-mesh, to stay in step
            // with `entries`.
            const int subs = perSubMesh ? int(sm->mesh->subMeshes.size()) : 1;
            for (int s = 0; s < subs; ++s) {
                entries.push_back({{sm->mesh, perSubMesh ? s : -1}, bones, sm->object()->name()});
                sources.push_back(sm);
            }
        }
    }
    // Adds the object before its children, and to both lists in the same step, so the starting
    // object has index 0 and the lists stay parallel.
    void collect(SceneObject* o) {
        candidates.push_back(o);
        names.push_back(o->name());
        for (size_t i = 0; i < o->childCount(); ++i) collect(o->child(i));
    }
};

}  // namespace

TEST(SkinnedMerge, TheRobotsFourteenMeshesOnItsOneSkin) {
    for (bool perSubMesh : {true, false}) {
        SCOPED_TRACE(perSubMesh ? "an entry per primitive" : "an entry per mesh");
        RobotMerge rm(kModels / "Robot/glTF-Binary/robot.glb", perSubMesh);
        ASSERT_TRUE(rm.model);
        // The 14 meshes hold 19 primitives between them.
        EXPECT_EQ(rm.entries.size(), perSubMesh ? 19u : 14u);
        const SkinnedMerge r = mergeSkinnedMeshes(rm.entries, rm.names, {false, false});
        EXPECT_TRUE(r.rejected.empty());
        EXPECT_EQ(r.mesh->subMeshes.size(), 19u);  // an entry for a whole mesh keeps its primitives apart
        EXPECT_EQ(r.mesh->validate(), "");
        expectBonesFollowNames(r, rm.entries, rm.names);
        // Posed, the merged mesh on the bound bones lies where the separate meshes do.
        rm.root->getComponent<ModelInstance>()->pose(rm.model->clips[size_t(rm.model->findClip("Robot_Dance"))], 1.1f);
        // The merge result names its bones by candidate index, so they are turned back into scene
        // objects in the same order as the merged bind poses. These are the very objects that move
        // the separate meshes, so one pose drives both.
        SkinnedMesh* merged = rm.root->addComponent<SkinnedMesh>();
        merged->mesh = r.mesh;
        for (int b : r.bones) merged->bones.push_back(rm.candidates[size_t(b)]);
        const std::vector<Vec3> together = merged->skinnedPositions();
        for (size_t e = 0; e < rm.entries.size(); ++e) {
            // Holds the positions of the whole source mesh even when the entry is one primitive,
            // hence the list of used vertices below.
            const std::vector<Vec3> alone = rm.sources[e]->skinnedPositions();
            const MeshMergePart& p = r.parts[e];
            // With an entry per primitive, the merged vertices are the primitive's, in order.
            std::vector<std::uint32_t> used;
            if (rm.entries[e].entry.subMesh < 0) {
                for (std::uint32_t v = 0; v < alone.size(); ++v) used.push_back(v);
            } else {
                const SubMesh s = rm.entries[e].entry.mesh->subMeshes[size_t(rm.entries[e].entry.subMesh)];
                const auto& idx = rm.entries[e].entry.mesh->indices;
                std::set<std::uint32_t> set(idx.begin() + s.indexStart, idx.begin() + s.indexStart + s.indexCount);
                used.assign(set.begin(), set.end());
            }
            ASSERT_EQ(used.size(), p.vertexCount);
            // Checks every 13th vertex, starting with the part's first.
            for (size_t k = 0; k < used.size(); k += 13)
                EXPECT_LT(glm::length(together[p.firstVertex + k] - alone[used[k]]), 1e-4f) << "entry " << e << " vertex " << k;
        }
    }
}

TEST(SkinnedMerge, ManySkinsOverSharedSkeletons) {
    RobotMerge rm(kModels / "RecursiveSkeletons/glTF-Binary/RecursiveSkeletons.glb", false);
    ASSERT_TRUE(rm.model);
    ASSERT_EQ(rm.sources.size(), 84u);
    // The 84 skins stand on four skeletons: their joints lie under four top objects.
    std::set<SceneObject*> tops;
    for (SkinnedMesh* sm : rm.sources)
        for (const auto& b : sm->bones) {
            // Climbs until the parent is the model's root, so each bone must lie below that root
            // and not be the root itself.
            SceneObject* top = b.get();
            while (top->parent() != rm.root) top = top->parent();
            tops.insert(top);
        }
    EXPECT_EQ(tops.size(), 4u);
    // Merged on the objects themselves (names repeat across the skeletons, so bind by position
    // in the tree: each bone's candidate is the object it already is).
    std::vector<std::string> ids;
    // The index written as text is unique, so matching by name becomes matching by object: a bone
    // at position 12 of the tree is called "12" and can bind only to candidate 12.
    for (size_t i = 0; i < rm.candidates.size(); ++i) ids.push_back(std::to_string(i));
    std::vector<SkinnedMergeEntry> entries;
    for (SkinnedMesh* sm : rm.sources) {
        std::vector<std::string> own;
        for (const auto& b : sm->bones)
            own.push_back(std::to_string(std::find(rm.candidates.begin(), rm.candidates.end(), b.get()) - rm.candidates.begin()));
        entries.push_back({{sm->mesh, -1}, own, sm->object()->name()});
    }
    const SkinnedMerge r = mergeSkinnedMeshes(entries, ids, {true, false});
    EXPECT_TRUE(r.rejected.empty());
    EXPECT_EQ(r.mesh->vertexCount(), 84u * 40u);
    // The skins' bone lists are laid one after another, so a joint used by several skins is listed
    // again for each, although there are only four skeletons.
    EXPECT_EQ(r.bones.size(), 840u);
    rm.root->getComponent<ModelInstance>()->pose(rm.model->clips[0], 0.5f);
    SkinnedMesh* merged = rm.root->addComponent<SkinnedMesh>();
    merged->mesh = r.mesh;
    for (int b : r.bones) merged->bones.push_back(rm.candidates[size_t(b)]);
    const std::vector<Vec3> together = merged->skinnedPositions();
    // Whole meshes are laid in entry order with 40 vertices each, so vertex 5 of skin 7 is
    // expected at 7 * 40 + 5 = 285.
    for (size_t e = 0; e < rm.sources.size(); e += 7) {
        const std::vector<Vec3> alone = rm.sources[e]->skinnedPositions();
        for (size_t v = 0; v < alone.size(); v += 5) EXPECT_LT(glm::length(together[e * 40 + v] - alone[v]), 1e-4f);
    }
}

TEST(SkinnedMerge, StaticPropsMergedAtTheirSockets) {
    std::string error;
    ModelPtr man = Model::loadFile((kModels / "GreenMan/glTF-Binary/greenman.glb").string(), error);
    ASSERT_TRUE(man) << error;
    World world;
    SceneObject* root = man->instantiate(world);
    struct Prop {
        const char* file;
        const char* socket;
    };
    std::vector<MeshMergeEntry> entries;
    // The man's own picture comes first and the three props' follow, which makes the four
    // rectangles expected from the packer.
    std::vector<TexturePtr> pictures = {man->textures[0]};
    for (Prop p : {Prop{"greenman_hat.glb", "socket_hat"}, Prop{"greenman_sword.glb", "socket_hand_R"},
                   Prop{"greenman_shield.glb", "socket_hand_L"}}) {
        ModelPtr prop = Model::loadFile((kModels / "GreenMan/glTF-Binary" / p.file).string(), error);
        ASSERT_TRUE(prop) << error;
        const int socket = man->findNode(p.socket);
        ASSERT_GE(socket, 0) << p.socket;
        entries.push_back({prop->meshes[0].mesh, -1, root->getComponent<ModelInstance>()->node(socket)->localToWorld()});
        pictures.push_back(prop->textures[0]);
    }
    std::vector<MeshMergePart> parts;
    // The second option applies each entry's transform, here the socket's place in the world, to
    // its positions. `parts` receives where each entry's vertices begin.
    MeshPtr merged = mergeMeshes(entries, {false, true}, nullptr, &parts);
    EXPECT_EQ(merged->subMeshes.size(), 3u);
    for (size_t e = 0; e < entries.size(); ++e) {
        const Mesh& src = *entries[e].mesh;
        for (size_t v = 0; v < src.positions.size(); v += 11)
            EXPECT_LT(glm::length(merged->positions[parts[e].firstVertex + v] - Vec3(entries[e].transform * Vec4(src.positions[v], 1))), 1e-4f);
    }
    // Their pictures in one atlas: each texel where its rectangle says.
    Texture2D atlas(1024, 512);
    std::vector<AtlasRect> rects = packTextures(atlas, pictures, 2, 2048, &error);
    ASSERT_EQ(rects.size(), 4u) << error;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Texture2D& t = *pictures[i];
        for (int y = 0; y < t.height(); y += 37)
            for (int x = 0; x < t.width(); x += 41) {
                // Rectangles are fractions of the atlas, so they are scaled by its size as it is
                // after packing; the packer may have resized it.
                const int ax = int(rects[i].xMin * float(atlas.width())) + x, ay = int(rects[i].yMin * float(atlas.height())) + y;
                EXPECT_EQ(atlas.pixel(ax, ay), t.pixel(x, y)) << "picture " << i;
            }
    }
}

namespace {
// Makes a four-bytes-a-texel picture whose bytes run from 1 to 251, so none is 0. The next texel
// differs by 28 in the modulo and the next seed by 31, so a shifted or swapped picture does not
// compare equal.
TexturePtr filled(int w, int h, int seed) {
    auto t = std::make_shared<Texture2D>(w, h);
    std::vector<std::uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t((i * 7 + size_t(seed) * 31) % 251 + 1);
    t->setPixels(w, h, std::move(px));
    t->name = "t" + std::to_string(seed);
    return t;
}
}  // namespace

TEST(TexturePacker, RectanglesInInputOrderWithPaddingBetween) {
    // Sizes chosen so that the packer's own order (tallest first) is not the input order.
    const std::vector<TexturePtr> in = {filled(40, 10, 0), filled(64, 64, 1), nullptr, filled(10, 90, 2), filled(33, 33, 3),
                                        filled(128, 20, 4)};
    for (int padding : {0, 3}) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        // Starts too small on purpose: the pictures cover 9045 texels against 4096 here, and one
        // is 128 wide, so the atlas has to grow.
        Texture2D atlas(64, 64);
        std::string error;
        const std::vector<AtlasRect> r = packTextures(atlas, in, padding, 2048, &error);
        // The missing picture still gets a slot, so rectangle i belongs to input i.
        ASSERT_EQ(r.size(), in.size()) << error;
        EXPECT_LE(atlas.width(), 2048);
        EXPECT_GE(atlas.width() * atlas.height(), 64 * 64);
        EXPECT_EQ(r[2].width(), 0.0f);  // the missing input takes no room
        struct Px {
            int x0, y0, x1, y1;
        };
        // Holds only the pictures that exist, so the numbers in the gap failure message below are
        // positions here: 2 means input 3.
        std::vector<Px> px;
        for (size_t i = 0; i < in.size(); ++i) {
            if (!in[i]) continue;
            // Rounded, not cut off, since a fraction times the size may land just under the whole
            // texel.
            const Px p{int(std::lround(r[i].xMin * float(atlas.width()))), int(std::lround(r[i].yMin * float(atlas.height()))),
                       int(std::lround(r[i].xMax * float(atlas.width()))), int(std::lround(r[i].yMax * float(atlas.height())))};
            // The rectangle of input i has input i's size and holds its texels.
            EXPECT_EQ(p.x1 - p.x0, in[i]->width()) << i;
            EXPECT_EQ(p.y1 - p.y0, in[i]->height()) << i;
            EXPECT_GE(p.x0, 0);
            EXPECT_LE(p.x1, atlas.width());
            EXPECT_LE(p.y1, atlas.height());
            for (int y = 0; y < in[i]->height(); y += 3)
                for (int x = 0; x < in[i]->width(); x += 5) EXPECT_EQ(atlas.pixel(p.x0 + x, p.y0 + y), in[i]->pixel(x, y)) << i;
            px.push_back(p);
        }
        // Any two pictures stay `padding` texels apart along x or along y.
        for (size_t a = 0; a < px.size(); ++a)
            for (size_t b = a + 1; b < px.size(); ++b) {
                // The distance along x between the two, negative where they overlap on that axis.
                // For spans 0 to 40 and 43 to 107 it is max(3, -107) = 3.
                const int gapX = std::max(px[b].x0 - px[a].x1, px[a].x0 - px[b].x1);
                const int gapY = std::max(px[b].y0 - px[a].y1, px[a].y0 - px[b].y1);
                // Being apart on one axis is enough, hence the larger gap. With padding 0 the
                // pictures may touch but not overlap.
                EXPECT_GE(std::max(gapX, gapY), padding) << a << " and " << b;
            }
    }
}

TEST(TexturePacker, GrowsToTheLimitAndRefusesWhatDoesNotFit) {
    std::vector<TexturePtr> nine;
    // A 1024x1024 atlas holds four of these and 2048x1024 eight, so nine need both sides at the
    // limit of 2048.
    for (int i = 0; i < 9; ++i) nine.push_back(filled(512, 512, i));
    Texture2D atlas(1024, 1024);
    std::string error;
    std::vector<AtlasRect> r = packTextures(atlas, nine, 0, 2048, &error);
    ASSERT_EQ(r.size(), 9u) << error;
    EXPECT_EQ(atlas.width(), 2048);
    EXPECT_EQ(atlas.height(), 2048);
    // Ten more do not fit at 2048 a side: refused, the atlas left as it was.
    for (int i = 0; i < 10; ++i) nine.push_back(filled(512, 512, i));
    // Taken before the refused call, to compare with the atlas after it. The list now has 19
    // pictures, while 2048x2048 holds 16.
    const auto before = atlas.pixels();
    r = packTextures(atlas, nine, 0, 2048, &error);
    EXPECT_TRUE(r.empty());
    EXPECT_NE(error.find("do not fit into 2048x2048"), std::string::npos) << error;
    EXPECT_EQ(atlas.pixels(), before);
    // One picture larger than the limit is named.
    r = packTextures(atlas, {filled(8, 8, 0), filled(3000, 4, 1)}, 0, 2048, &error);
    EXPECT_TRUE(r.empty());
    // The number is the picture's place in the input list, counted from 0: the second one is 3000
    // wide.
    EXPECT_NE(error.find("texture 1"), std::string::npos) << error;
}
