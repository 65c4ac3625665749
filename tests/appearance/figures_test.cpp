// The characters the figures tool builds: each file imports, the player's figure stands on its
// feet facing its front, carries the "Bip001" skeleton and the eight clips, and its animation
// controller poses it (a walk swings the thighs, a death lays it down).
#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "model/Model.h"
#include "render/SkinnedMesh.h"
#include "assets/Assets.h"

using namespace eng;

namespace {

struct Figures : ::testing::Test {
    Figures() {
        registerAnimationTypes();
        registerModelTypes();
        timeState() = TimeState{};
        assets::setRoot(GAME_ASSET_DIR);
    }
    ModelPtr load(const std::string& path) {
        std::string error;
        ModelPtr m = Model::load(path, error);
        EXPECT_TRUE(m) << error;
        return m;
    }
    static std::pair<Vec3, Vec3> boundsOf(SceneObject* root) {
        Vec3 lo(1e9f), hi(-1e9f);
        for (SkinnedMesh* s : root->getComponentsInTree<SkinnedMesh>(true))
            for (const Vec3& p : s->skinnedPositions()) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        return {lo, hi};
    }
    World world;
};

}  // namespace

TEST_F(Figures, EveryFileImportsWithItsSkeletonAndClips) {
    const char* characters[] = {"Model/Player/GirlPlayer/Girl.gltf", "Model/Boss/BlackWarrior.gltf",
                                "Model/Boss/SkillBoss.gltf", "targetmodel.gltf"};
    for (const char* path : characters) {
        SCOPED_TRACE(path);
        ModelPtr m = load(path);
        if (!m) continue;
        const int root = m->findNode("Bip001");
        ASSERT_GE(root, 0);
        int bones = 0;
        for (const ModelNode& n : m->nodes) bones += n.name.rfind("Bip001", 0) == 0 ? 1 : 0;
        EXPECT_GE(bones, 20);
        EXPECT_LE(bones, 40);
        for (const char* clip : {"idle", "walk", "attack", "jump", "defend", "hit", "death", "victory"})
            EXPECT_GE(m->findClip(clip), 0) << clip;
    }
    // The whole figures' parts each stand in a coarser copy while small: fewer triangles, the
    // same part count, bone weights and the skin's bind poses, so it draws in the part's place.
    for (const char* path : {"Model/Player/GirlPlayer/Girl.gltf", "Model/Boss/SkillBoss.gltf"}) {
        SCOPED_TRACE(path);
        ModelPtr m = load(path);
        if (!m) continue;
        int parts = 0;
        for (const ModelNode& n : m->nodes) {
            if (n.skin < 0 || !n.drawMesh) continue;
            SCOPED_TRACE(n.name);
            ++parts;
            const Mesh& full = *n.drawMesh;
            ASSERT_EQ(full.lods.size(), 1u);
            const Mesh& lod = *full.lods[0].mesh;
            EXPECT_GT(full.lods[0].belowPixels, 50.0f);
            EXPECT_LT(lod.indices.size() * 2, full.indices.size());
            EXPECT_EQ(lod.subMeshes.size(), full.subMeshes.size());
            EXPECT_EQ(lod.boneWeights.size(), lod.positions.size());
            ASSERT_EQ(lod.bindPoses.size(), full.bindPoses.size());
            for (size_t b = 0; b < lod.bindPoses.size(); ++b) EXPECT_EQ(lod.bindPoses[b], full.bindPoses[b]);
        }
        EXPECT_GE(parts, 7);
    }
    // The nine slots' parts (the fourth has none): one skinned part each, with a texture.
    const char* parts[] = {"Head/Head0000", "Face/Face0000", "Hair/Hair0000", "Body/Body0000",
                           "Leg/Leg0000",   "Hand/Hand0000", "Foot/Foot0000", "Wing/Wing0001"};
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        ModelPtr m = load(std::string("Model/Player/GirlPlayer/") + part + "/M.gltf");
        if (!m) continue;
        ASSERT_EQ(m->meshes.size(), 1u);
        ASSERT_EQ(m->skins.size(), 1u);
        EXPECT_EQ(m->meshes[0].mesh->subMeshes.size(), 1u);
        EXPECT_EQ(m->textures.size(), 1u);
        EXPECT_FALSE(m->meshes[0].mesh->uvs.empty());
    }
}

TEST_F(Figures, ThePlayersFigureStandsAndItsControllerPosesIt) {
    ModelPtr girl = load("Model/Player/GirlPlayer/Girl.gltf");
    ASSERT_TRUE(girl);
    SceneObject* hero = world.createObject("Model");
    SceneObject* figure = girl->instantiate(world, hero, "Figure");
    // Feet on the ground, about 1.8 tall; the face (the nose of the face mask) on the +Z side.
    const auto [lo, hi] = boundsOf(figure);
    EXPECT_NEAR(lo.y, 0.0f, 0.03f);
    EXPECT_NEAR(hi.y, 1.85f, 0.1f);
    EXPECT_GT(hi.z, -lo.z - 0.1f);

    std::string error;
    auto controller = AnimationController::load("animation/Player.json", error);
    ASSERT_TRUE(controller) << error;
    auto* anim = hero->addComponent<AnimationControl>();
    anim->use(controller);
    SceneObject* thigh = world.find("Bip001 R Thigh");
    ASSERT_TRUE(thigh);
    anim->evaluate(0.0f);
    const float idleAngle = glm::degrees(glm::angle(thigh->localRotation()));
    EXPECT_LT(idleAngle, 2.0f);
    anim->setInt("State", 1);
    anim->evaluate(0.2f);  // a quarter of the stride: the leg swung
    EXPECT_EQ(anim->currentState(0), "Forward");
    EXPECT_GT(glm::degrees(glm::angle(thigh->localRotation())), 20.0f);
    // Dead: lying down.
    anim->setInt("State", 7);
    anim->evaluate(0.0f);
    anim->evaluate(1.0f);
    const auto [dlo, dhi] = boundsOf(figure);
    EXPECT_LT(dhi.y, 0.7f);
}
