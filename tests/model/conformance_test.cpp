// The conformance models: every row of each group's README, checked on what the importer made.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "RawGltf.h"
#include "core/World.h"
#include "model/Model.h"
#include "render/MeshRenderer.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

const fs::path kConformance = fs::path(GAME_TEST_DIR) / "model" / "data" / "conformance";

// Keeps one loaded model alive together with the world it was instantiated into. root and instance
// are plain pointers into that world, so they are valid just as long as this struct. Members are
// destroyed in reverse order, so the world with its objects goes before this reference to the
// model does.
struct Loaded {
    fs::path file;
    ModelPtr model;
    World world;
    SceneObject* root = nullptr;
    ModelInstance* instance = nullptr;
    // i is the index of the node in the model's own list, the same numbering that model->nodes and
    // a skin's joints use.
    SceneObject* node(int i) const { return instance->node(i); }
    // The vector is built anew on every call, but its pointers lead to components owned by the
    // tree. A reference taken from *skinned()[0] therefore outlives the temporary vector.
    std::vector<SkinnedMesh*> skinned() const { return root->getComponentsInTree<SkinnedMesh>(true); }
};

// The folder is the name up to its last underscore: "Animation_Node_00" is read from
// Animation_Node/Animation_Node_00.gltf. A failed load is recorded as a test failure here and
// returns null, so callers have to test the result before using it but need not report it again.
std::unique_ptr<Loaded> open(const std::string& name) {
    auto l = std::make_unique<Loaded>();
    l->file = kConformance / name.substr(0, name.rfind('_')) / (name + ".gltf");
    std::string error;
    l->model = Model::loadFile(l->file.string(), error);
    EXPECT_TRUE(l->model) << error;
    if (!l->model) return nullptr;
    l->root = l->model->instantiate(l->world);
    l->instance = l->root->getComponent<ModelInstance>();
    return l;
}

// The largest distance between vertices of the same index, not a sum or a mean, so a single stray
// vertex shows. Lists of different length give 1e9, which exceeds the tolerance of every "less
// than" check made with it; two empty lists give 0.
float distance(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return 1e9f;
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, glm::length(a[i] - b[i]));
    return d;
}

// Takes the k-th group of width floats from a flat list: with width 3 and k = 2 it reads values[6]
// to values[8]. Components beyond width stay 0, so a three-part key has w = 0 and compares cleanly
// with what toEngine returns. The caller keeps k within the list.
Vec4 rawKey(const std::vector<float>& values, size_t width, size_t k) {
    Vec4 v(0);
    for (size_t c = 0; c < width; ++c) v[int(c)] = values[k * width + c];
    return v;
}

// What the engine should hold for a raw glTF value of this channel (translations and
// rotations mirrored).
Vec4 toEngine(ModelClip::Target target, Vec4 v) {
    // The mirror is in the x axis, so a position changes the sign of x alone.
    if (target == ModelClip::Target::Translation) return {-v.x, v.y, v.z, 0};
    // Mirroring x reverses turns about y and z but leaves turns about x as they are. A quarter
    // turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), the opposite quarter
    // turn.
    if (target == ModelClip::Target::Rotation) return {v.x, -v.y, -v.z, v.w};
    // Scale factors have no direction along their axis, so the mirror leaves them unchanged.
    return {v.x, v.y, v.z, 0};
}

// q and -q are the same rotation, and an importer or a slerp may end up with either. Taking the
// smaller of the two gaps keeps a mere sign change from counting as an error of length 2.
float rotationGap(Vec4 a, Vec4 b) { return std::min(glm::length(a - b), glm::length(a + b)); }

}  // namespace

TEST(Conformance, NodeAnimationKeysAndInterpolations) {
    struct Case {
        const char* model;
        ModelClip::Target target;
        ModelClip::Interpolation interpolation;
    };
    using T = ModelClip::Target;
    using I = ModelClip::Interpolation;
    const Case cases[] = {{"Animation_Node_00", T::Translation, I::Linear},     {"Animation_Node_01", T::Rotation, I::Linear},
                          {"Animation_Node_02", T::Scale, I::Linear},           {"Animation_Node_03", T::Translation, I::Step},
                          {"Animation_Node_04", T::Translation, I::CubicSpline}, {"Animation_Node_05", T::Rotation, I::CubicSpline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        auto l = open(c.model);
        if (!l) continue;
        // The code below reads clips[0] and channels[0], so the counts have to hold first. ASSERT
        // leaves the whole test here, not just this pass of the loop.
        ASSERT_EQ(l->model->clips.size(), 1u);
        ASSERT_EQ(l->model->clips[0].channels.size(), 1u);
        const ModelClip::Channel& ch = l->model->clips[0].channels[0];
        EXPECT_EQ(ch.target, c.target);
        EXPECT_EQ(ch.interpolation, c.interpolation);
        // The expected values come from a second reading of the same file that does not go through
        // the importer, so a mistake in the importer cannot appear on both sides.
        const rawgltf::File raw(l->file);
        const auto& sampler = raw.json["animations"][0]["samplers"][0];
        const auto times = raw.floats(sampler["input"].get<size_t>());
        const auto values = raw.floats(sampler["output"].get<size_t>());
        const size_t width = c.target == T::Rotation ? 4 : 3;
        const bool cubic = c.interpolation == I::CubicSpline;
        // A cubic spline output stores three elements for each key: in-tangent, value,
        // out-tangent. The value of key k is therefore element 3k + 1, which makes it element 4
        // for key 1. The other interpolations store one element per key.
        auto value = [&](size_t k) { return rawKey(values, width, cubic ? 3 * k + 1 : k); };
        // Each pass needs the key after k as well, so the loop ends one short of the last. Writing
        // k + 1 < size, not k < size - 1, also keeps an empty list from wrapping around to a huge
        // unsigned bound.
        for (size_t k = 0; k + 1 < times.size(); ++k) {
            // On a key: the key's value, whatever the interpolation.
            const Vec4 onKey = toEngine(c.target, value(k));
            const Vec4 got = ch.sample(times[k]);
            // Rotations go through rotationGap because the sign of a quaternion carries no
            // meaning; translations and scales must match component by component.
            EXPECT_LT(c.target == T::Rotation ? rotationGap(got, onKey) : glm::length(got - onKey), 1e-5f) << "key " << k;
            // A quarter of the way to the next key, by the format's rules worked out here.
            const float span = times[k + 1] - times[k], s = 0.25f;
            Vec4 expected;
            if (c.interpolation == I::Step) {
                expected = value(k);
            } else if (c.interpolation == I::Linear) {
                if (c.target == T::Rotation) {
                    const Vec4 a = value(k), b = value(k + 1);
                    // The keys hold x, y, z, w, while this constructor takes w first, hence the
                    // reordering here and the return to x, y, z, w on the next line. glm::slerp
                    // goes the shorter way round when the two keys have opposite signs.
                    const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), s);
                    expected = {q.x, q.y, q.z, q.w};
                } else {
                    expected = value(k) * (1 - s) + value(k + 1) * s;
                }
            } else {
                const Vec4 p0 = value(k), p1 = value(k + 1);
                // The segment leaves key k by its out-tangent and reaches key k + 1 by its
                // in-tangent. For k = 0 these are elements 2 and 3, between the values at 1 and 4.
                // Tangents are stored per second, so they are multiplied by the span to fit s,
                // which runs from 0 to 1.
                const Vec4 m0 = rawKey(values, width, 3 * k + 2) * span, m1 = rawKey(values, width, 3 * (k + 1)) * span;
                // The cubic Hermite weights. At s = 0.25 they are 0.84375 for p0, 0.140625 for m0,
                // 0.15625 for p1 and -0.046875 for m1; the two value weights add up to 1.
                expected = (2 * s * s * s - 3 * s * s + 1) * p0 + (s * s * s - 2 * s * s + s) * m0 + (-2 * s * s * s + 3 * s * s) * p1 +
                           (s * s * s - s * s) * m1;
                // Blending quaternions component by component does not keep their length at 1, so
                // the result has to be normalised before it stands for a rotation.
                if (c.target == T::Rotation) expected = glm::normalize(expected);
            }
            const Vec4 between = ch.sample(times[k] + s * span);
            // The blend is worked out on raw values and mirrored once at the end. That equals
            // blending mirrored keys, since the mirror just flips signs.
            const Vec4 want = toEngine(c.target, expected);
            EXPECT_LT(c.target == T::Rotation ? rotationGap(between, want) : glm::length(between - want), 1e-4f) << "after key " << k;
        }
        // Posing moves the node itself.
        l->instance->pose(l->model->clips[0], times[1]);
        const Vec4 last = toEngine(c.target, value(1));
        if (c.target == T::Translation) {
            EXPECT_LT(glm::length(l->node(0)->localPosition() - Vec3(last)), 1e-5f);
        } else if (c.target == T::Scale) {
            EXPECT_LT(glm::length(l->node(0)->localScale() - Vec3(last)), 1e-5f);
        }
    }
}

TEST(Conformance, SamplerOutputsOfEveryComponentTypeAgree) {
    auto floats = open("Animation_SamplerType_00");
    auto shorts = open("Animation_SamplerType_02");
    // Both models are dereferenced on the next lines, so a failed load has to end the test here.
    ASSERT_TRUE(floats && shorts);
    const auto& a = floats->model->clips[0].channels[0];
    const auto& b = shorts->model->clips[0].channels[0];
    // Both clips are sampled at the same times, not key against key. A normalised 16-bit value
    // moves in steps of at most 1/32767, about 3e-5, so 1e-3 leaves ample room for rounding.
    for (float t = 0; t <= floats->model->clips[0].length; t += 0.1f) EXPECT_LT(rotationGap(a.sample(t), b.sample(t)), 1e-3f) << t;
    // The normalised shorts really were scaled: a unit quaternion, not numbers in the thousands.
    EXPECT_NEAR(glm::length(b.sample(0.3f)), 1.0f, 1e-4f);
}

TEST(Conformance, SkinRows) {
    using Check = std::function<void(Loaded&)>;
    // One row of the table: the model to open, the text shown when it fails, and the check to run
    // on it. The checks are void lambdas, so an ASSERT inside one leaves that lambda alone and the
    // remaining rows still run.
    struct Case {
        const char* model;
        const char* row;
        Check check;
    };
    // Loads another model into a world of its own and returns its positions by value, since that
    // world is gone when the lambda returns. A failed load gives an empty list, which distance
    // then reports as 1e9.
    auto restOf = [](const char* name) {
        auto l = open(name);
        return l ? l->skinned()[0]->skinnedPositions() : std::vector<Vec3>{};
    };
    const Case cases[] = {
        {"Animation_Skin_00", "skinA: two joints bind the mesh",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 1u);
             const SkinnedMesh& s = *l.skinned()[0];
             ASSERT_EQ(s.bones.size(), 2u);
             // The order matters, not just the set: a vertex names its bones by position in this
             // list, so bones has to follow the skin's joints one for one.
             EXPECT_EQ(s.bones[0].get(), l.node(l.model->skins[0].joints[0]));
             EXPECT_EQ(s.bones[1].get(), l.node(l.model->skins[0].joints[1]));
         }},
        {"Animation_Skin_01", "joint1 turns and its vertices follow",
         [](Loaded& l) {
             // Taken before posing and kept as a copy, so it still holds the rest shape when it is
             // compared with the positions skinned afterwards.
             const auto rest = l.skinned()[0]->skinnedPositions();
             l.instance->pose(l.model->clips[0], l.model->clips[0].length * 0.5f);
             EXPECT_GT(distance(rest, l.skinned()[0]->skinnedPositions()), 0.02f);
         }},
        {"Animation_Skin_02", "the skinned node's transform and its parent's are ignored",
         [&](Loaded& l) {
             SceneObject* skinnedNode = l.skinned()[0]->object();
             // Makes sure that the skinned node really is turned. Without that, agreement with the
             // unturned model on the next line would prove nothing.
             EXPECT_GT(glm::length(skinnedNode->forward() - kForward), 0.1f);
             EXPECT_LT(distance(l.skinned()[0]->skinnedPositions(), restOf("Animation_Skin_00")), 1e-5f);
         }},
        {"Animation_Skin_03", "no inverse bind matrices: identity",
         [](Loaded& l) {
             for (const Mat4& m : l.skinned()[0]->mesh->bindPoses) EXPECT_EQ(m, Mat4(1.0f));
             // Vertices then move by the joints' whole world matrices.
             const auto posed = l.skinned()[0]->skinnedPositions();
             const auto& mesh = *l.skinned()[0]->mesh;
             const BoneWeight& w = mesh.boneWeights.back();
             // Skins the last vertex by hand: the sum over its four influences of weight times
             // joint matrix times position. The bind matrix is left out of the product because it
             // was just found to be the identity.
             Vec4 sum(0);
             for (int k = 0; k < 4; ++k)
                 sum += w.weight[size_t(k)] * (l.skinned()[0]->bones[size_t(w.bone[size_t(k)])]->localToWorld() * Vec4(mesh.positions.back(), 1));
             EXPECT_LT(glm::length(Vec3(sum) - posed.back()), 1e-5f);
         }},
        {"Animation_Skin_04", "a mesh hangs on joint1 and moves with it",
         [](Loaded& l) {
             std::vector<MeshRenderer*> statics = l.root->getComponentsInTree<MeshRenderer>(true);
             ASSERT_EQ(statics.size(), 1u);
             SceneObject* holder = statics[0]->object();
             const Vec3 before = holder->position();
             l.instance->pose(l.model->clips[0], l.model->clips[0].length * 0.5f);
             // A joint can turn its child without moving the child's origin, so the distance
             // travelled and the change of the up direction are added, and either one is enough.
             EXPECT_GT(glm::length(holder->position() - before) + glm::length(Vec3(holder->rotation() * kUp) - kUp), 0.01f);
         }},
        {"Animation_Skin_05", "two meshes share one skin",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 2u);
             ASSERT_EQ(l.skinned()[0]->bones.size(), l.skinned()[1]->bones.size());
             for (size_t b = 0; b < l.skinned()[0]->bones.size(); ++b) EXPECT_EQ(l.skinned()[0]->bones[b], l.skinned()[1]->bones[b]);
         }},
        {"Animation_Skin_06", "joint1 is a top node, not a child of joint0",
         [](Loaded& l) {
             const int j1 = l.model->skins[0].joints[1];
             // A parent of -1 marks a top node in the model's list. In the scene it still gets a
             // parent, the instance's root, so that it moves with the whole instance.
             EXPECT_EQ(l.model->nodes[size_t(j1)].parent, -1);
             EXPECT_EQ(l.node(j1)->parent(), l.root);
         }},
        {"Animation_Skin_08", "bind pose unlike the rest pose",
         [](Loaded& l) {
             ASSERT_EQ(l.model->skins[0].joints.size(), 5u);
             // With matching bind and rest poses, skinning would return the mesh's stored
             // positions. A clear difference shows that the bind matrices and the joints' rest
             // placement are both applied.
             EXPECT_GT(distance(l.skinned()[0]->skinnedPositions(), l.skinned()[0]->mesh->positions), 0.01f);
         }},
        {"Animation_Skin_10", "skinE", [](Loaded& l) { EXPECT_EQ(l.skinned()[0]->bones.size(), 4u); }},
        {"Animation_Skin_11", "two skins on one mesh",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 2u);
             // Bind matrices are held in the Mesh, so one glTF mesh drawn with two skins has to
             // become two Mesh objects. Their positions stay equal; their bones and bind matrices
             // belong to different skins.
             EXPECT_NE(l.skinned()[0]->mesh, l.skinned()[1]->mesh);
             EXPECT_EQ(l.skinned()[0]->mesh->positions, l.skinned()[1]->mesh->positions);
             EXPECT_NE(l.skinned()[0]->bones[0], l.skinned()[1]->bones[0]);
         }},
        {"Instancing_07", "two nodes use the same skin",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 2u);
             EXPECT_EQ(l.skinned()[0]->bones[0], l.skinned()[1]->bones[0]);
             EXPECT_NE(l.skinned()[0]->mesh->positions, l.skinned()[1]->mesh->positions);
         }},
        {"Instancing_08", "two skins use the same joints; B's bind matrices fold twice as far",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 2u);
             EXPECT_EQ(l.skinned()[0]->bones[1], l.skinned()[1]->bones[1]);
             // With the same joints on both sides, the bind matrices are all that can make the two
             // shapes differ, so they have to be kept apart per skin.
             EXPECT_NE(l.skinned()[0]->mesh->bindPoses[1], l.skinned()[1]->mesh->bindPoses[1]);
         }},
        {"Instancing_09", "two skins share bind matrices; their base joints differ",
         [](Loaded& l) {
             ASSERT_EQ(l.skinned().size(), 2u);
             EXPECT_EQ(l.skinned()[0]->mesh->bindPoses, l.skinned()[1]->mesh->bindPoses);
             // Equal bind matrices must not lead to shared bones: the base joints have to stand at
             // different places in the world.
             EXPECT_GT(glm::length(l.skinned()[0]->bones[0]->position() - l.skinned()[1]->bones[0]->position()), 0.01f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.row);
        if (auto l = open(c.model)) c.check(*l);
    }
}

TEST(Conformance, JointAndWeightComponentTypesAgree) {
    auto base = open("Animation_SkinType_00");  // joints: unsigned bytes; weights: floats
    ASSERT_TRUE(base);
    const Mesh& m0 = *base->skinned()[0]->mesh;
    for (const char* other : {"Animation_SkinType_02", "Animation_SkinType_03"}) {
        SCOPED_TRACE(other);
        auto l = open(other);
        ASSERT_TRUE(l);
        const Mesh& m = *l->skinned()[0]->mesh;
        ASSERT_EQ(m.boneWeights.size(), m0.boneWeights.size());
        for (size_t v = 0; v < m.boneWeights.size(); ++v)
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(m.boneWeights[v].weight[size_t(k)], m0.boneWeights[v].weight[size_t(k)], 1e-4f) << v;
                // An influence of weight 0 adds nothing to the vertex, so its joint index may
                // differ between the files without meaning anything. Indices are compared just
                // where they have an effect.
                if (m0.boneWeights[v].weight[size_t(k)] > 0) {
                    EXPECT_EQ(m.boneWeights[v].bone[size_t(k)], m0.boneWeights[v].bone[size_t(k)]) << v;
                }
            }
        // The same clip at the same time poses the same.
        base->instance->pose(base->model->clips[0], 0.4f);
        l->instance->pose(l->model->clips[0], 0.4f);
        // Checks the skinned result as a whole, after the separate comparison of weights and
        // indices. Base is posed again in each pass, so both models stand at 0.4 seconds whatever
        // came before.
        EXPECT_LT(distance(base->skinned()[0]->skinnedPositions(), l->skinned()[0]->skinnedPositions()), 1e-4f);
    }
}

TEST(Conformance, InterleavedBuffersReadAlike) {
    auto base = open("Buffer_Interleaved_00");  // floats throughout
    ASSERT_TRUE(base);
    const Mesh& m0 = *base->model->meshes[0].mesh;
    // The loop below indexes colors by vertex, so the reference model must really have them.
    ASSERT_FALSE(m0.colors.empty());
    struct Case {
        const char* model;
        float uvTolerance, colorTolerance;
    };
    // The tolerances follow the storage: 2/65535 is two steps of a normalised 16-bit value, about
    // 3e-5, and 1/255 is one step of a normalised byte, about 0.004. A tolerance of 0 leaves just
    // the 1e-6 added at the comparison.
    for (Case c : {Case{"Buffer_Interleaved_02", 0, 2.0f / 65535}, Case{"Buffer_Interleaved_03", 1.0f / 255, 0},
                   Case{"Buffer_Interleaved_04", 2.0f / 65535, 0}}) {
        SCOPED_TRACE(c.model);
        auto l = open(c.model);
        ASSERT_TRUE(l);
        const Mesh& m = *l->model->meshes[0].mesh;
        ASSERT_EQ(m.positions, m0.positions);
        // Model 02's float coordinates are stored two bytes off from its stride after the first
        // vertex; read as the file says, they differ from model 00's, so there they are held
        // against an independent reading of the same bytes.
        const rawgltf::File raw(l->file);
        const auto uv = raw.floats(raw.json["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"].get<size_t>());
        // 5126 is glTF's code for a 32-bit float. It picks the models whose coordinates can be
        // compared exactly with the raw reading; the normalised ones are compared with model 00
        // within their tolerance.
        const bool ownFloats = raw.json["accessors"][raw.json["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"].get<size_t>()]
                                       ["componentType"] == 5126;
        for (size_t v = 0; v < m.positions.size(); ++v) {
            // The raw list is flat, two floats a vertex, so vertex 3 has its pair at 6 and 7. Both
            // are expected unchanged: v is not flipped on import.
            if (ownFloats) EXPECT_EQ(m.uvs[v], Vec2(uv[2 * v], uv[2 * v + 1])) << v;
            else EXPECT_LE(glm::length(m.uvs[v] - m0.uvs[v]), c.uvTolerance + 1e-6f) << v;
            EXPECT_LE(glm::length(m.colors[v] - m0.colors[v]), c.colorTolerance + 1e-6f) << v;
        }
    }
}

// Sharing in the file is checked in two ways: by equal indices where the model refers to a list,
// as with materials and drawMesh, and by equal contents where each mesh or channel holds its own
// data, as with positions, indices and key values.
TEST(Conformance, PrimitivesAndInstancingRows) {
    using Check = std::function<void(Loaded&)>;
    struct Case {
        const char* model;
        const char* row;
        Check check;
    };
    const Case cases[] = {
        {"Mesh_Primitives_00", "two primitives, green and blue",
         [](Loaded& l) {
             const ModelMesh& mm = l.model->meshes[0];
             // The primitives of one glTF mesh become submeshes of a single Mesh, and materials[i]
             // is the index of the material for submesh i. The renderer must end up with as many
             // materials as there are submeshes.
             ASSERT_EQ(mm.mesh->subMeshes.size(), 2u);
             EXPECT_EQ(l.model->materials[size_t(mm.materials[0])]->getColor("_Color"), Vec4(0, 1, 0, 1));
             EXPECT_EQ(l.model->materials[size_t(mm.materials[1])]->getColor("_Color"), Vec4(0, 0, 1, 1));
             auto* r = l.node(0)->getComponent<MeshRenderer>();
             ASSERT_TRUE(r);
             EXPECT_EQ(r->materials().size(), 2u);
         }},
        {"Instancing_00", "two textures of one image, clamped and repeated",
         [](Loaded& l) {
             ASSERT_EQ(l.model->textures.size(), 2u);
             // Wrapping belongs to the texture and not to the image, so one image used with two
             // samplers needs two textures with equal pixels.
             EXPECT_EQ(l.model->textures[0]->wrap, TextureWrap::Clamp);
             EXPECT_EQ(l.model->textures[1]->wrap, TextureWrap::Repeat);
             EXPECT_EQ(l.model->textures[0]->pixels(), l.model->textures[1]->pixels());
         }},
        {"Instancing_01", "two textures of one sampler, two images",
         [](Loaded& l) { EXPECT_NE(l.model->textures[0]->pixels(), l.model->textures[1]->pixels()); }},
        {"Instancing_02", "one material plain, one blue",
         [](Loaded& l) {
             EXPECT_EQ(l.model->materials[0]->getColor("_Color"), Vec4(1));
             EXPECT_EQ(l.model->materials[1]->getColor("_Color"), Vec4(0.5f, 0.5f, 1, 1));
             EXPECT_EQ(l.model->materials[0]->getTexture("_MainTex"), l.model->materials[1]->getTexture("_MainTex"));
         }},
        {"Instancing_03", "two primitives, one material",
         [](Loaded& l) {
             ASSERT_EQ(l.model->meshes[0].materials.size(), 2u);
             EXPECT_EQ(l.model->meshes[0].materials[0], l.model->meshes[0].materials[1]);
             EXPECT_NE(l.model->meshes[0].mesh->uvs.front(), l.model->meshes[0].mesh->uvs.back());
         }},
        {"Instancing_04", "two primitives, one position accessor",
         [](Loaded& l) { EXPECT_EQ(l.model->meshes[0].mesh->positions, l.model->meshes[1].mesh->positions); }},
        {"Instancing_05", "two primitives, one index accessor",
         [](Loaded& l) { EXPECT_EQ(l.model->meshes[0].mesh->indices, l.model->meshes[1].mesh->indices); }},
        {"Instancing_06", "two nodes, one mesh",
         [](Loaded& l) {
             EXPECT_EQ(l.model->nodes[0].drawMesh, l.model->nodes[1].drawMesh);
             EXPECT_GT(glm::length(l.node(0)->position() - l.node(1)->position()), 0.1f);
         }},
        {"Instancing_10", "one sampler drives two nodes",
         [](Loaded& l) {
             l.instance->pose(l.model->clips[0], 0.7f);
             EXPECT_EQ(l.node(0)->localRotation(), l.node(1)->localRotation());
             // Two nodes left unposed would also have equal rotations, so the shared rotation must
             // differ from the identity as well.
             EXPECT_NE(l.node(0)->localRotation(), Quat(1, 0, 0, 0));
         }},
        {"Instancing_11", "two samplers, one input, two outputs",
         [](Loaded& l) {
             l.instance->pose(l.model->clips[0], 0.7f);
             EXPECT_NE(l.node(0)->localRotation(), l.node(1)->localRotation());
         }},
        {"Instancing_12", "two samplers, two inputs, one output",
         [](Loaded& l) {
             const auto& ch = l.model->clips[0].channels;
             ASSERT_EQ(ch.size(), 2u);
             // The output accessor is shared while the inputs are not, so the channels must agree
             // in their values and still keep their own key times.
             EXPECT_EQ(ch[0].values, ch[1].values);
             EXPECT_NE(ch[0].times, ch[1].times);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.row);
        if (auto l = open(c.model)) c.check(*l);
    }
}
