// The five merge variants on small skinned bars: what each merges, how many sub-meshes and
// materials it leaves, which bones it binds to, and what it leaves alone when a part is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "appearance/Variants.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "register_game.h"
#include "render/MeshRenderer.h"
#include "assets/Assets.h"
#include "SkinnedBar.h"

using namespace eng;

namespace {

struct Variants : ::testing::Test {
    Variants() {
        registerGameTypes();
        timeState() = TimeState{};
        assets::setRoot(GAME_ASSET_DIR);
        capture = std::make_shared<CaptureSink>();
        log().addSink(capture);
        std::string error;
        material = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
        second = std::make_shared<Material>(*material);
    }
    ~Variants() override {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
        log().removeSink(capture);
    }
    // A part: a bar (optionally of two sub-meshes, each with its own material) on its own copy of
    // the skeleton Bip001 > Upper.
    SkinnedMesh* part(const std::string& name, int subMeshes = 1) {
        testfigures::SkinnedBar bar(world, Vec3(0.0f), material);
        bar.root->parent()->setName(name + " figure");
        bar.skin->object()->setName(name);
        if (subMeshes == 2) {
            Mesh& m = *bar.skin->mesh;
            const std::uint32_t half = std::uint32_t(m.indices.size() / 6) * 3;
            m.subMeshes = {{0, half}, {half, std::uint32_t(m.indices.size()) - half}};
            bar.skin->materials = {material, second};
        }
        return bar.skin;
    }
    // A skeleton Bip001 > Upper under `parent` (a root when null).
    std::pair<SceneObject*, SceneObject*> skeleton(SceneObject* parent) {
        SceneObject* root = world.createObject("Bip001", parent);
        SceneObject* upper = world.createObject("Upper", root);
        upper->setLocalPosition(Vec3(0, 1, 0));
        return {root, upper};
    }
    static float top(const SkinnedMesh& s) {
        float y = -1e9f;
        for (const Vec3& p : s.skinnedPositions()) y = std::max(y, p.y);
        return y;
    }
    void frame() { world.frame(1.0f / 60.0f); }
    int logged(const std::string& text) const {
        int n = 0;
        for (const std::string& l : capture->lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    World world;
    MaterialPtr material, second;
    std::shared_ptr<CaptureSink> capture;
};

TEST_F(Variants, HebingMergesEverySubMeshIntoOneOnTheActiveBonesOfItsSourceAndKeepsEveryMaterial) {
    // The bone source: an inactive "Upper" met first depth first, then the active one.
    SceneObject* source = world.createObject("Bip001");
    SceneObject* hidden = world.createObject("Hidden", source);
    world.createObject("Upper", hidden);
    hidden->setActive(false);
    SceneObject* upper = world.createObject("Upper", source);
    upper->setLocalPosition(Vec3(0, 1, 0));
    SkinnedMesh* one = part("coat-003", 1);
    SkinnedMesh* two = part("hat-003", 2);
    SceneObject* figure = world.createObject("Hebing");
    auto* h = figure->addComponent<hebing>();
    h->g = source;
    h->c1 = {one, two};
    frame();
    auto* merged = figure->getComponent<SkinnedMesh>();
    ASSERT_NE(merged, nullptr);
    ASSERT_TRUE(merged->mesh);
    EXPECT_EQ(merged->mesh->name, "Combined");
    EXPECT_EQ(merged->mesh->subMeshes.size(), 1u);  // merged into one
    ASSERT_EQ(merged->materials.size(), 3u);        // one's, then two's two
    EXPECT_EQ(merged->materials[1], material);
    EXPECT_EQ(merged->materials[2], second);
    // One's bones, then two's once per sub-mesh entry, all on the source's active bones.
    ASSERT_EQ(merged->bones.size(), 6u);
    EXPECT_EQ(merged->mesh->bindPoses.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(merged->bones[i].get(), i % 2 == 0 ? source : upper) << i;
    EXPECT_EQ(h->allBones.size(), 2u);  // the inactive branch is no candidate
    EXPECT_EQ(h->bones.size(), 6u);
    // The merged figure moves with the source's skeleton, not with the parts' own.
    const float standing = top(*merged);
    one->bones[1]->setLocalRotation(angleAxis(90.0f, Vec3(0, 0, 1)));
    EXPECT_FLOAT_EQ(top(*merged), standing);
    upper->setLocalRotation(angleAxis(90.0f, Vec3(0, 0, 1)));
    EXPECT_LT(top(*merged), standing - 0.5f);

    // Parts named below an object; a name that is not there is said, the rest merged.
    SceneObject* named = world.createObject("Named");
    auto* n = named->addComponent<hebing>();
    n->g = source;
    n->from = one->object();
    n->parts = {"coat-003", "no-such"};
    frame();
    EXPECT_EQ(n->c1.size(), 1u);
    EXPECT_EQ(logged("hebing on \"/Named\": no skinned mesh \"no-such\""), 1);
    ASSERT_TRUE(named->getComponent<SkinnedMesh>()->mesh);
    EXPECT_EQ(named->getComponent<SkinnedMesh>()->bones.size(), 2u);
}

TEST_F(Variants, SkinmeshKeepsBothMeshesApartOnItsOwnBonesWithTheTargetsMaterial) {
    SceneObject* figure = world.createObject("SkinMesh");
    auto [root, upper] = skeleton(figure);
    SkinnedMesh* origin = part("pant-004", 1);
    SkinnedMesh* target = part("coat-004", 2);
    SkinnedMesh* also = part("hand-004", 1);
    auto* s = figure->addComponent<skinmesh>();
    s->he = also;
    const size_t vertices = origin->mesh->vertexCount();
    s->LoadSkinnedMesh(origin, target);
    ASSERT_TRUE(s->mm);
    EXPECT_EQ(origin->mesh, s->mm);
    EXPECT_EQ(also->mesh, s->mm);  // the same mesh on `he`
    EXPECT_EQ(s->mm->subMeshes.size(), 3u);  // origin's one, target's two
    EXPECT_EQ(s->mm->vertexCount(), vertices + target->mesh->vertexCount());
    // Origin's bones then target's, each the namesake below this object's Bip001.
    ASSERT_EQ(origin->bones.size(), 4u);
    EXPECT_EQ(origin->mesh->bindPoses.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(origin->bones[i].get(), i % 2 == 0 ? root : upper) << i;
    EXPECT_EQ(origin->rootBone.get(), root);
    EXPECT_EQ(also->bones.size(), 4u);
    ASSERT_EQ(origin->materials.size(), 1u);
    EXPECT_EQ(origin->materials[0], target->materials[0]);
    EXPECT_EQ(s->Bones().size(), 2u);

    // A missing renderer: nothing happens.
    SkinnedMesh* lone = part("foot-004", 1);
    const MeshPtr before = lone->mesh;
    s->LoadSkinnedMesh(lone, Ref<SkinnedMesh>());
    s->LoadSkinnedMesh(Ref<SkinnedMesh>(), lone);
    EXPECT_EQ(lone->mesh, before);
}

TEST_F(Variants, SkincombbMergesTheFirstTwoIntoOneOnTheBonesBelowItsBip001) {
    struct Case {
        const char* what;
        bool ownMaterial;
    } cases[] = {{"with its own material", true}, {"with none", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* figure = world.createObject("CombB");
        auto [root, upper] = skeleton(figure);
        auto* own = figure->addComponent<SkinnedMesh>();
        MaterialPtr mine = std::make_shared<Material>(*material);
        if (c.ownMaterial) own->materials = {mine};
        SkinnedMesh* a = part("coat-003", 1);
        SkinnedMesh* b = part("pant-003", 2);
        auto* k = figure->addComponent<skincombb>();
        k->skinnedmeshFilters = {a, b, part("unused-003")};
        frame();
        ASSERT_TRUE(own->mesh);
        EXPECT_EQ(own->mesh->subMeshes.size(), 1u);
        EXPECT_EQ(k->a, a->mesh);
        EXPECT_EQ(k->b, b->mesh);
        ASSERT_TRUE(k->heb);
        EXPECT_EQ(k->heb->vertexCount(), own->mesh->vertexCount());
        ASSERT_EQ(k->trans.size(), 2u);
        EXPECT_EQ(k->trans[0].get(), root);
        EXPECT_EQ(k->trans[1].get(), upper);
        ASSERT_EQ(own->bones.size(), own->mesh->bindPoses.size());
        for (size_t i = 0; i < own->bones.size(); ++i) EXPECT_EQ(own->bones[i].get(), i % 2 == 0 ? root : upper) << i;
        EXPECT_EQ(own->rootBone.get(), root);
        ASSERT_EQ(own->materials.size(), 1u);
        EXPECT_EQ(own->materials[0], c.ownMaterial ? mine : a->materials[0]);
        const float standing = top(*own);
        upper->setLocalRotation(angleAxis(90.0f, Vec3(0, 0, 1)));
        EXPECT_LT(top(*own), standing - 0.5f);
        world.destroyNow(figure);
    }
    // Fewer than two inputs: said, nothing merged.
    SceneObject* few = world.createObject("Few");
    skeleton(few);
    auto* k = few->addComponent<skincombb>();
    k->skinnedmeshFilters = {part("coat-003")};
    frame();
    EXPECT_EQ(logged("skincombb on \"/Few\": needs two skinned meshes"), 1);
    EXPECT_EQ(few->getComponent<SkinnedMesh>(), nullptr);
}

TEST_F(Variants, SkinMmeshCPutsTheSecondMeshOnTheFirstWhichKeepsItsBonesAndMaterials) {
    SkinnedMesh* first = part("coat-003", 1);
    SkinnedMesh* other = part("coat-004", 2);
    for (Vec3& p : other->mesh->positions) p.x += 0.05f;  // told apart by its vertices
    const std::vector<Ref<SceneObject>> bones = first->bones;
    const std::vector<MaterialPtr> materials = first->materials;
    auto* c = world.createObject("Copy")->addComponent<SkinMmeshC>();
    c->skm1 = first;
    c->sk2 = other;
    frame();
    ASSERT_TRUE(first->mesh);
    EXPECT_NE(first->mesh, other->mesh);  // a copy
    EXPECT_EQ(first->mesh->positions, other->mesh->positions);
    EXPECT_EQ(first->mesh->subMeshes.size(), 2u);  // kept apart
    EXPECT_EQ(first->materials, materials);
    ASSERT_EQ(first->bones.size(), bones.size());
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_EQ(first->bones[i].get(), bones[i].get());

    // A mesh bound to another number of bones is said and changes nothing.
    SkinnedMesh* third = part("hat-003", 1);
    third->mesh->bindPoses.push_back(Mat4(1.0f));
    SkinnedMesh* kept = part("coat-005", 1);
    const MeshPtr before = kept->mesh;
    auto* bad = world.createObject("Bad")->addComponent<SkinMmeshC>();
    bad->skm1 = kept;
    bad->sk2 = third;
    frame();
    EXPECT_EQ(kept->mesh, before);
    EXPECT_EQ(logged("is bound to 3 bones"), 1);
}

TEST_F(Variants, TestMergesTenCopiesAndDrawsTheFirstWhereItStandsEachFrame) {
    SceneObject* o = world.createObject("Crate");
    o->setPosition(Vec3(1, 2, 3));
    o->setLocalEuler(Vec3(0, 30, 0));
    auto* t = o->addComponent<::Test>();
    t->mesh.path = "Box";
    t->material.path = "shaders/lit.glsl";
    frame();
    ASSERT_TRUE(t->mesh1);
    EXPECT_EQ(t->mesh1->name, "Combined");
    ASSERT_EQ(t->mesh1->subMeshes.size(), 10u);
    const MeshPtr box = primitives::box();
    EXPECT_EQ(t->mesh1->vertexCount(), 10 * box->vertexCount());
    // Copy i stands 10 i along x: the centre of the vertices its sub-mesh draws.
    for (size_t i = 0; i < 10; ++i) {
        const SubMesh& s = t->mesh1->subMeshes[i];
        Vec3 sum(0.0f);
        for (std::uint32_t k = s.indexStart; k < s.indexStart + s.indexCount; ++k) sum += t->mesh1->positions[t->mesh1->indices[k]];
        const Vec3 centre = sum / float(s.indexCount);
        EXPECT_NEAR(centre.x, 10.0f * float(i), 1e-4f) << i;
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << i;
    }
    ASSERT_TRUE(t->g2);
    EXPECT_EQ(t->g2->position(), Vec3(90, 0, 0));
    // The drawing: sub-mesh 0 only, on layer 0, at the world position and local rotation.
    SceneObject* d = t->drawing();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layer(), 0);
    const MeshPtr& drawn = d->getComponent<MeshHolder>()->mesh();
    ASSERT_EQ(drawn->subMeshes.size(), 1u);
    EXPECT_EQ(drawn->subMeshes[0].indexCount, t->mesh1->subMeshes[0].indexCount);
    EXPECT_EQ(d->getComponent<MeshRenderer>()->materials().size(), 1u);
    EXPECT_LT(glm::distance(d->position(), Vec3(1, 2, 3)), 1e-5f);
    o->setPosition(Vec3(-4, 0, 7));
    o->setLocalEuler(Vec3(0, 75, 0));
    frame();
    EXPECT_LT(glm::distance(d->position(), Vec3(-4, 0, 7)), 1e-5f);
    EXPECT_GT(std::abs(glm::dot(d->rotation(), o->localRotation())), 1.0f - 1e-5f);
    // Under a moved and turned parent: the world position, but the local rotation.
    SceneObject* stand = world.createObject("Stand");
    stand->setPosition(Vec3(10, 0, 0));
    stand->setLocalEuler(Vec3(0, 90, 0));
    o->setParent(stand, true);
    frame();
    EXPECT_LT(glm::distance(d->position(), o->position()), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(d->rotation(), o->localRotation())), 1.0f - 1e-5f);
    EXPECT_LT(std::abs(glm::dot(d->rotation(), o->rotation())), 0.99f);

    // No mesh: said, nothing made.
    auto* none = world.createObject("Empty")->addComponent<::Test>();
    none->mesh.path = "NoSuchShape";
    frame();
    EXPECT_FALSE(none->mesh1);
    EXPECT_EQ(none->drawing(), nullptr);
    EXPECT_EQ(logged("Test on \"/Empty\": no mesh to copy"), 1);
}

}  // namespace
