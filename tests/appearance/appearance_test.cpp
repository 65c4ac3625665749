// Appearance: part names by kind and item, the clothes merger and its bone binding by name, the
// pickup, the dressing components' holders and swaps, the atlas combiner on the generated parts.
#include <gtest/gtest.h>

#include "appearance/CharacterCombine.h"
#include "appearance/DressingRoom.h"
#include "appearance/Parts.h"
#include "appearance/SkinCombine.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "model/Model.h"
#include "register_game.h"
#include "assets/Assets.h"
#include "SkinnedBar.h"

using namespace eng;

namespace {

TEST(PartNames, KindAndItemByTheFirstTwoPieces) {
    struct Case {
        const char* name;
        bool ok;
        const char* kind;
        const char* item;
    } cases[] = {
        {"coat-003", true, "coat", "003"}, {"hair-003-b", true, "hair", "003"}, {"hair-003-b-c", true, "hair", "003"},
        {"wing", false, "", ""},           {"-003", false, "", ""},             {"coat-", false, "", ""},
        {"coat--003", false, "", ""},      {"a-b", true, "a", "b"},
    };
    for (const Case& c : cases) {
        std::string kind = "?", item = "?";
        EXPECT_EQ(appearance::splitPartName(c.name, kind, item), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(kind, c.kind) << c.name;
            EXPECT_EQ(item, c.item) << c.name;
        } else {
            EXPECT_EQ(kind, "?") << c.name;  // untouched
        }
    }
}

TEST(CharacterCombineSizes, PowerOfTwoAboveTheSum) {
    const std::pair<int, int> cases[] = {{0, 2},      {1, 2},       {2, 4},       {511, 512},
                                         {512, 1024}, {1023, 1024}, {1024, 1024}, {5000, 1024}};
    for (auto [in, out] : cases) EXPECT_EQ(CharacterCombine::get2Pow(in), out) << in;
}

// Figures built from the skinned bar: a skeleton "Bip001"/"Upper" and parts bound to copies of it.
struct Dressing : ::testing::Test {
    Dressing() {
        registerGameTypes();
        timeState() = TimeState{};
        assets::setRoot(GAME_ASSET_DIR);
        std::string error;
        material = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
    }
    ~Dressing() override {
        while (world.rootCount()) world.destroyNow(world.rootAt(world.rootCount() - 1));
    }
    // A part: a bar mesh (optionally with two sub-meshes) on its own skeleton copy named `name`.
    SkinnedMesh* part(const std::string& name, int subMeshes = 1, const char* upperBone = "Upper") {
        testfigures::SkinnedBar bar(world, Vec3(0.0f), material);
        bar.root->parent()->setName(name + " figure");
        bar.upper->setName(upperBone);
        bar.skin->object()->setName(name);
        if (subMeshes == 2) {
            Mesh& m = *bar.skin->mesh;
            const std::uint32_t half = std::uint32_t(m.indices.size() / 6) * 3;
            m.subMeshes = {{0, half}, {half, std::uint32_t(m.indices.size()) - half}};
            bar.skin->materials = {material, material};
        }
        return bar.skin;
    }
    World world;
    MaterialPtr material;
};

}  // namespace

TEST_F(Dressing, CombimMeshKeepsSubMeshesAndBindsTheFirstNamesake) {
    // The skeleton: Bip001 > Upper, and a second "Upper" further down (found later depth first).
    SceneObject* skeleton = world.createObject("Bip001");
    SceneObject* upper = world.createObject("Upper", skeleton);
    SceneObject* twin = world.createObject("Deeper", skeleton);
    world.createObject("Upper", twin);
    SceneObject* body = world.createObject("Body");
    auto* origin = body->addComponent<SkinnedMesh>();
    SkinnedMesh* one = part("coat-003", 1);
    SkinnedMesh* two = part("hat-003", 2);
    SkinCombine::_instance.CombimMesh(origin, {one, two}, skeleton);
    ASSERT_TRUE(origin->mesh);
    EXPECT_EQ(origin->mesh->subMeshes.size(), 3u);
    EXPECT_EQ(origin->materials.size(), 3u);
    // The first part's two bones, then the second part's twice (once per sub-mesh entry).
    ASSERT_EQ(origin->bones.size(), 6u);
    ASSERT_EQ(origin->mesh->bindPoses.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(origin->bones[i].get(), i % 2 == 0 ? skeleton : upper) << i;
    // Merging again replaces, it does not add up.
    SkinCombine::_instance.CombimMesh(origin, {one}, skeleton);
    EXPECT_EQ(origin->mesh->subMeshes.size(), 1u);
    EXPECT_EQ(origin->bones.size(), 2u);
}

TEST_F(Dressing, APartWithAMissingBoneIsLeftOutAndTheRestStayAligned) {
    SceneObject* skeleton = world.createObject("Bip001");
    SceneObject* upper = world.createObject("Upper", skeleton);
    SceneObject* body = world.createObject("Body");
    auto* origin = body->addComponent<SkinnedMesh>();
    SkinnedMesh* stray = part("cape-003", 1, "Tail");  // its upper bone is not in the skeleton
    SkinnedMesh* coat = part("coat-003", 1);
    SkinCombine::_instance.CombimMesh(origin, {stray, coat}, skeleton);
    ASSERT_TRUE(origin->mesh);
    EXPECT_EQ(origin->mesh->subMeshes.size(), 1u);
    ASSERT_EQ(origin->bones.size(), 2u);
    EXPECT_EQ(origin->bones[1].get(), upper);
    EXPECT_EQ(origin->mesh->vertexCount(), coat->mesh->vertexCount());
    // Nothing mergeable: the receiver keeps what it had.
    const MeshPtr before = origin->mesh;
    SkinCombine::_instance.CombimMesh(origin, {stray}, skeleton);
    EXPECT_EQ(origin->mesh, before);
}

TEST_F(Dressing, ThePickupDressesOnlyThePlayerAndVanishesEitherWay) {
    SceneObject* skeleton = world.createObject("Bip001");
    world.createObject("Upper", skeleton);
    struct Case {
        const char* tag;
        bool dressed;
    } cases[] = {{"Player", true}, {"Untagged", false}, {"player", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto* receiver = world.createObject("Body")->addComponent<SkinnedMesh>();
        receiver->rootBone = skeleton;
        SceneObject* volume = world.createObject("Pickup");
        auto* pickup = volume->addComponent<TriggerClothes>();
        pickup->a = {part("coat-004", 2)};
        pickup->m = receiver;
        Contact contact;
        contact.tag = c.tag;
        pickup->onOverlapBegin(contact);
        EXPECT_FALSE(volume->activeSelf());
        EXPECT_EQ(receiver->mesh != nullptr, c.dressed);
        if (c.dressed) {
            EXPECT_EQ(receiver->mesh->subMeshes.size(), 2u);
            EXPECT_EQ(receiver->bones.front().get(), skeleton);  // bound to the receiver's skeleton
        }
    }
}

TEST_F(Dressing, KkkHoldsOneHolderPerKindAndSwapsOneAtATime) {
    // The library: coat-003 and coat-004 (one "coat" holder placed as the first), hair-003-b, a
    // part with no hyphen (passed over).
    SceneObject* library = world.createObject("Library");
    for (const char* name : {"coat-003", "coat-004", "hair-003-b", "wing"}) {
        SkinnedMesh* p = part(name);
        p->object()->setParent(library);
        if (std::string(name) == "coat-003") p->object()->setLocalPosition(Vec3(1, 2, 3));
    }
    SceneObject* target = world.createObject("Target");
    SceneObject* hips = world.createObject("Bip001", target);
    SceneObject* upper = world.createObject("Upper", hips);
    world.createObject("Upper", target);  // a second "Upper", later depth first
    SceneObject* o = world.createObject("Dresser");
    auto* k = o->addComponent<kkk>();
    k->source = library;
    k->target = target;
    k->avatarStr = {{"coat", "003"}, {"hair", "003"}};
    k->onStart();
    const appearance::PartLibrary& lib = k->library();
    ASSERT_EQ(lib.holders.size(), 2u);
    EXPECT_EQ(lib.holders[0].first, "coat");
    EXPECT_EQ(lib.holders[1].first, "hair");
    EXPECT_EQ(lib.items.at("coat").size(), 2u);
    EXPECT_EQ(lib.items.at("hair").count("003"), 1u);
    EXPECT_EQ(lib.items.count("wing"), 0u);
    SkinnedMesh* coat = lib.holder("coat");
    SkinnedMesh* hair = lib.holder("hair");
    EXPECT_EQ(coat->object()->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(coat->mesh, lib.items.at("coat").at("003")->mesh);
    ASSERT_EQ(coat->bones.size(), 2u);
    EXPECT_EQ(coat->bones[1].get(), upper);  // the first "Upper", not the later one
    const MeshPtr hairBefore = hair->mesh;
    k->wear("coat-004");
    EXPECT_EQ(coat->mesh, lib.items.at("coat").at("004")->mesh);
    EXPECT_EQ(hair->mesh, hairBefore);
    // An item the library lacks: the holder keeps what it had.
    k->changeMesh("coat", "999");
    EXPECT_EQ(coat->mesh, lib.items.at("coat").at("004")->mesh);
}

TEST_F(Dressing, TheAtlasCombinerMergesTheGeneratedPartsIntoOneMeshAndOneAtlas) {
    std::string error;
    ModelPtr skeleton = Model::load("targetmodel.gltf", error);
    ASSERT_TRUE(skeleton) << error;
    SceneObject* target = skeleton->instantiate(world, nullptr, "Girl");
    SceneObject* o = world.createObject("Combiner");
    auto* cc = o->addComponent<CharacterCombine>();
    cc->target = target;
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    world.frame(1.0f / 60.0f);  // start: the parts load under the target
    int loaded = 0;
    for (const auto& p : cc->targetParts) loaded += p ? 1 : 0;
    EXPECT_EQ(loaded, 8);  // slot 3 is empty
    EXPECT_FALSE(cc->targetParts[3]);
    world.frame(1.0f / 60.0f);
    world.frame(1.0f / 60.0f);
    log().removeSink(capture);
    auto* merged = target->getComponent<SkinnedMesh>();
    ASSERT_TRUE(merged);
    ASSERT_TRUE(merged->mesh);
    EXPECT_EQ(merged->mesh->subMeshes.size(), 1u);
    ASSERT_EQ(merged->materials.size(), 1u);
    TexturePtr atlas = merged->materials[0]->getTexture("_MainTex");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), 1024);  // eight 64-texel pictures side by side: get2Pow(512)
    EXPECT_EQ(merged->mesh->uvs.size(), merged->mesh->positions.size());
    for (const Vec2& uv : merged->mesh->uvs) {
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 1.0f);
    }
    // Every bone of the merged list is one of the target's own (the parts' copies are gone).
    ASSERT_EQ(merged->bones.size(), merged->mesh->bindPoses.size());
    for (const auto& b : merged->bones) {
        ASSERT_TRUE(b.get());
        EXPECT_TRUE(b->isChildOf(target));
    }
    bool timed = false;
    for (const std::string& l : capture->lines()) timed |= l.find("合并耗时 : ") != std::string::npos;
    EXPECT_TRUE(timed);
    for (const auto& p : cc->targetParts) EXPECT_FALSE(p && !p->isDestroyed());
}

// A part path or a model path that leads nowhere: one log line naming it, nothing made, and what
// was there stays.
TEST_F(Dressing, MissingPartsAndModelsAreReportedOnceAndChangeNothing) {
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    SceneObject* holder = world.createObject("Holder");
    EXPECT_EQ(appearance::loadPart(world, "Model/Player/GirlPlayer/Coat/Coat9999/M", holder, "test"), nullptr);
    EXPECT_EQ(holder->childCount(), 0u);
    auto* source = world.createObject("Placed")->addComponent<ModelSource>();
    source->model = "Model/Nowhere.gltf";
    source->onCreate();
    EXPECT_EQ(source->instance(), nullptr);
    EXPECT_EQ(source->object()->childCount(), 0u);
    log().removeSink(capture);
    int part = 0, model = 0;
    for (const std::string& l : capture->lines()) {
        part += l.find("Coat9999") != std::string::npos;
        model += l.find("Model/Nowhere.gltf") != std::string::npos && l.find("/Placed") != std::string::npos;
    }
    EXPECT_EQ(part, 1);
    EXPECT_EQ(model, 1);
}

namespace {

// The dressing room on the game's own library and skeleton: every kind dressed with item "003" in
// the order the kinds were indexed, then merged into one skinned mesh on its own object, one
// sub-mesh and material per holder and each holder's bones in turn; the holders are gone, the
// library stays hidden, and the merged figure moves with the skeleton.
TEST_F(Dressing, TheDressingRoomDressesEveryKindWithItem003AndMergesTheHoldersIntoOne) {
    SceneObject* room = world.createObject("Merged");
    auto* d = room->addComponent<DressingRoom>();
    world.frame(1.0f / 60.0f);
    SceneObject* skeleton = d->skeleton();
    ASSERT_NE(skeleton, nullptr);
    const appearance::PartLibrary& lib = d->library();
    std::vector<std::string> kinds;
    for (const auto& [kind, holder] : lib.holders) kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"coat", "head", "hair", "pant", "foot", "hand"}));
    for (const auto& [kind, items] : lib.items) EXPECT_EQ(items.size(), 2u) << kind;  // 003 and 004

    auto* merged = room->getComponent<SkinnedMesh>();
    ASSERT_NE(merged, nullptr);
    ASSERT_TRUE(merged->mesh);
    ASSERT_EQ(merged->mesh->subMeshes.size(), 6u);
    ASSERT_EQ(merged->materials.size(), 6u);
    size_t vertices = 0, b = 0;
    const std::vector<SceneObject*> candidates = appearance::treeDepthFirst(skeleton);
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k]);
        const SkinnedMesh* part = lib.items.at(kinds[k]).at("003").get();
        ASSERT_NE(part, nullptr);
        vertices += part->mesh->vertexCount();
        EXPECT_EQ(merged->materials[k], part->materials.front());
        // This holder's run of the bone list: the part's bones, bound to the skeleton's namesakes.
        for (const auto& bone : part->bones) {
            ASSERT_LT(b, merged->bones.size());
            ASSERT_NE(merged->bones[b].get(), nullptr);
            EXPECT_EQ(merged->bones[b]->name(), bone->name());
            EXPECT_EQ(merged->bones[b].get(), appearance::firstNamed(candidates, bone->name()));
            EXPECT_NE(merged->bones[b].get(), bone.get());  // the skeleton's, not the library's
            ++b;
        }
    }
    EXPECT_EQ(b, merged->bones.size());
    EXPECT_EQ(merged->mesh->bindPoses.size(), merged->bones.size());
    EXPECT_EQ(merged->mesh->vertexCount(), vertices);
    EXPECT_EQ(merged->rootBone.get(), appearance::firstNamed(candidates, "Bip001"));
    // The holders went at the end of the frame; the library instance is kept, hidden.
    world.frame(1.0f / 60.0f);
    for (const std::string& kind : kinds) EXPECT_EQ(skeleton->findChild(kind), nullptr) << kind;
    SceneObject* library = room->findChild("FemaleSource");
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->activeSelf());
    // Posed by the skeleton: a turned forearm moves the merged mesh.
    float before = 0.0f, after = 0.0f;
    for (const Vec3& p : merged->skinnedPositions()) before += p.x + p.y + p.z;
    appearance::firstNamed(candidates, "Bip001 R Forearm")->setLocalRotation(angleAxis(80.0f, Vec3(1, 0, 0)));
    for (const Vec3& p : merged->skinnedPositions()) after += p.x + p.y + p.z;
    EXPECT_GT(std::abs(after - before), 1.0f);
}

}  // namespace
