// Importing real glTF files: every model in the test data, their figures, the rest pose and
// posed joints against an independent reading of the same files, and what each conformance
// model must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "RawGltf.h"
#include "core/World.h"
#include "model/Model.h"
#include "assets/Assets.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Both folders come from macros set by the build. The tests accept that kShared is missing, since
// modelFiles gives an empty list for a folder that does not exist.
const fs::path kData = fs::path(GAME_TEST_DIR) / "model" / "data";
const fs::path kShared = fs::path(GAME_SHARED_TESTDATA) / "gltf";

// Directory iteration has no fixed order, so the list is sorted to keep the order of checks and
// messages the same from run to run. A missing folder gives an empty list rather than an
// exception, so a caller that needs files must check the count itself.
std::vector<fs::path> modelFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".gltf" || e.path().extension() == ".glb") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A failed load is recorded as a non-fatal failure with the importer's message, and the null
// pointer is still returned. Callers must therefore test the result, and a loop can go on to its
// next file.
ModelPtr load(const fs::path& p) {
    std::string error;
    ModelPtr m = Model::loadFile(p.string(), error);
    EXPECT_TRUE(m) << error;
    return m;
}

// The distance must be strictly below the tolerance, so a NaN in either point fails as well: a
// comparison with NaN is false.
void expectNear(Vec3 a, Vec3 b, float tolerance, const std::string& what) {
    EXPECT_LT(glm::length(a - b), tolerance) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against ("
                                             << b.x << ", " << b.y << ", " << b.z << ")";
}

// Joint positions and, where the bind pose is the rest pose, skinned vertices at rest: both from
// the instantiated scene objects, against the raw file's node matrices.
void checkRestPose(const fs::path& file) {
    // The ASSERT macros below return from this function only, so a fatal failure in one file does
    // not keep the calling loop from checking the next. The trace adds the file name to each
    // failure message.
    SCOPED_TRACE(file.string());
    ModelPtr model = load(file);
    if (!model) return;
    const rawgltf::File raw(file);
    World world;
    SceneObject* root = model->instantiate(world);
    auto* instance = root->getComponent<ModelInstance>();
    ASSERT_TRUE(instance);
    // Instance nodes are looked up by the file's node index, so the two counts must agree before
    // the loop below compares them one to one.
    ASSERT_EQ(instance->nodes.size(), raw.nodeCount());
    std::set<int> inScene;
    for (int r : model->roots) inScene.insert(r);
    for (size_t i = 0; i < raw.nodeCount(); ++i) {
        SceneObject* o = instance->node(int(i));
        if (!o) continue;  // outside the scene
        // The tolerance grows with the distance from the origin, because float error does too: a
        // node 250 units out may be off by 0.025, while one within a unit of the origin gets
        // 0.0001.
        const float scale = std::max(1.0f, glm::length(Vec3(raw.world(i)[3])));
        // The raw matrices are in the file's coordinates. The mirrored function brings a point
        // over to the engine's side, so every raw position has to pass through it before it is
        // compared.
        expectNear(o->position(), rawgltf::mirrored(Vec3(raw.world(i)[3])), 1e-4f * scale, "node " + std::to_string(i));
    }
    for (SkinnedMesh* sm : root->getComponentsInTree<SkinnedMesh>(true)) {
        ASSERT_TRUE(sm->mesh);
        // Bones and bind poses are parallel arrays: entry j of one belongs to entry j of the
        // other.
        ASSERT_EQ(sm->bones.size(), sm->mesh->bindPoses.size());
        // The bind pose is the rest pose when every inverse bind matrix undoes its joint's rest
        // world matrix; then the skinned vertices are the mesh's own.
        const int skin = [&] {
            // The component does not say which skin of the file it came from, so the skin is found
            // through the first model node that draws the same mesh. The result is -1 if no node
            // does, which the assertion below catches before it is used as an index.
            for (size_t n = 0; n < model->nodes.size(); ++n)
                if (model->nodes[n].drawMesh == sm->mesh) return model->nodes[n].skin;
            return -1;
        }();
        ASSERT_GE(skin, 0);
        const auto& rawSkin = raw.json["skins"][size_t(skin)];
        bool restIsBind = true;
        std::vector<float> ibm;
        // The accessor is optional in glTF. When it is absent the list stays empty and each joint
        // keeps the identity matrix set up in the loop.
        if (rawSkin.contains("inverseBindMatrices")) ibm = raw.floats(rawSkin["inverseBindMatrices"].get<size_t>());
        for (size_t j = 0; j < rawSkin["joints"].size(); ++j) {
            // Matrices are stored column by column, as glm keeps them, so element c goes to column
            // c / 4 and row c % 4. Element 13, for example, lands in m[3][1], the y of the
            // translation.
            glm::mat4 m(1.0f);
            if (!ibm.empty())
                for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = ibm[j * 16 + size_t(c)];
            const glm::mat4 product = raw.world(rawSkin["joints"][j].get<size_t>()) * m;
            // One element off by 0.001 or more, in any joint, is enough to clear the flag for the
            // whole skin.
            for (int c = 0; c < 16; ++c) restIsBind &= std::abs(product[c / 4][c % 4] - glm::mat4(1.0f)[c / 4][c % 4]) < 1e-3f;
        }
        // Where the rest pose differs from the bind pose, the skinned vertices rightly differ from
        // the mesh's own, so there is nothing to compare here. The joint positions of such a model
        // have already been checked above.
        if (!restIsBind) continue;
        const std::vector<Vec3> posed = sm->skinnedPositions();
        // The size of the mesh sets the vertex tolerance, with a floor of one unit, so large
        // models are not failed for ordinary rounding.
        const Vec3 extent = sm->mesh->boundsMax() - sm->mesh->boundsMin();
        // About fifty vertices are sampled, evenly spread. With 1728 vertices the step is 34,
        // which gives 51 samples; below 50 the division gives 0, and the lower limit of 1 keeps
        // the loop moving.
        for (size_t v = 0; v < posed.size(); v += std::max<size_t>(1, posed.size() / 50))
            expectNear(posed[v], sm->mesh->positions[v], 1e-3f * std::max(1.0f, glm::length(extent)), "vertex " + std::to_string(v));
    }
}

}  // namespace

// Import soundness is checked on the model's data first, then checkRestPose loads the file again
// and compares an instantiated copy with the raw reading.
TEST(ModelImport, EveryModelImportsSoundAndStandsAsInTheFile) {
    std::vector<fs::path> files = modelFiles(kData);
    for (const fs::path& p : modelFiles(kShared)) files.push_back(p);
    // The lower limit keeps the test from passing on an empty or misplaced data folder, where the
    // loop would have nothing to check.
    ASSERT_GE(files.size(), 45u);
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.string());
        ModelPtr m = load(p);
        if (!m) continue;
        for (const ModelMesh& mm : m->meshes) {
            // An empty string from validate means no complaint; otherwise its text appears in the
            // failure message.
            EXPECT_EQ(mm.mesh->validate(), "") << mm.name;
            EXPECT_EQ(mm.materials.size(), mm.mesh->subMeshes.size()) << mm.name;
            // Normals are required for every vertex even if the file has none, so the importer
            // must have made them in that case.
            EXPECT_EQ(mm.mesh->normals.size(), mm.mesh->positions.size()) << mm.name;
        }
        for (const ModelNode& n : m->nodes)
            if (n.drawMesh && n.skin >= 0)
                for (const BoneWeight& w : n.drawMesh->boneWeights) {
                    // Skinning is a weighted sum of joint transforms, so weights that do not add
                    // up to 1 would scale the vertex towards or away from the origin.
                    EXPECT_NEAR(w.weight[0] + w.weight[1] + w.weight[2] + w.weight[3], 1.0f, 1e-4f);
                    // The cast to size_t also catches a negative index, which turns into a huge
                    // number and fails the comparison. All four slots must be in range, even those
                    // with zero weight.
                    for (int b : w.bone) EXPECT_LT(size_t(b), n.drawMesh->bindPoses.size());
                }
        checkRestPose(p);
    }
}

TEST(ModelImport, FiguresOfTheSharedModels) {
    struct Case {
        const char* file;
        // Primitives and vertices are totals over all meshes of the model, while the joint count
        // is for skin 0 alone and is ignored when a model has no skins.
        size_t primitives, vertices, skins, jointsOfFirstSkin, clips;
        // Only the names listed here are looked up. An empty list leaves the names unchecked,
        // though the number of clips is still compared.
        std::vector<std::string> clipNames;
    };
    const Case cases[] = {
        {"models/SimpleSkin/glTF/SimpleSkin.gltf", 1, 10, 1, 2, 1, {}},
        {"models/SimpleSkin/glTF-Embedded/SimpleSkin.gltf", 1, 10, 1, 2, 1, {}},
        {"models/RiggedSimple/glTF-Binary/RiggedSimple.glb", 1, 160, 1, 2, 1, {}},
        {"models/RiggedFigure/glTF-Binary/RiggedFigure.glb", 1, 370, 1, 19, 1, {}},
        {"models/Fox/glTF-Binary/Fox.glb", 1, 1728, 1, 24, 3, {"Survey", "Walk", "Run"}},
        {"models/Robot/glTF-Binary/robot.glb", 19, 7218, 1, 43, 14, {}},
        {"models/GreenMan/glTF-Binary/greenman.glb", 1, 196, 1, 12, 4, {"0_pose", "1_idle", "2_move", "3_attack"}},
        {"models/RecursiveSkeletons/glTF-Binary/RecursiveSkeletons.glb", 1, 40, 84, 10, 1, {"Track0"}},
        {"models/Box/glTF-Binary/Box.glb", 1, 24, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ModelPtr m = load(kData / c.file);
        if (!m) continue;
        size_t prims = 0, verts = 0;
        // One submesh is expected for each primitive in the file, so summing over the meshes gives
        // figures that can be compared with the file's own.
        for (const ModelMesh& mm : m->meshes) {
            prims += mm.mesh->subMeshes.size();
            verts += mm.mesh->vertexCount();
        }
        EXPECT_EQ(prims, c.primitives);
        EXPECT_EQ(verts, c.vertices);
        EXPECT_EQ(m->skins.size(), c.skins);
        // Box has no skins, so reading skins[0] without this guard would go out of bounds.
        if (c.skins) {
            EXPECT_EQ(m->skins[0].joints.size(), c.jointsOfFirstSkin);
        }
        EXPECT_EQ(m->clips.size(), c.clips);
        for (const std::string& name : c.clipNames) EXPECT_GE(m->findClip(name), 0) << name;
    }
    ModelPtr robot = load(kData / "models/Robot/glTF-Binary/robot.glb");
    ASSERT_TRUE(robot);
    // The robot has 19 primitives but only 14 nodes with a mesh, so some of its meshes hold
    // several primitives. All those nodes share the single skin, number 0.
    size_t meshNodes = 0;
    for (const ModelNode& n : robot->nodes)
        if (n.mesh >= 0) {
            ++meshNodes;
            EXPECT_EQ(n.skin, 0) << n.name;
        }
    EXPECT_EQ(meshNodes, 14u);
    EXPECT_EQ(robot->materials.size(), 3u);
    ModelPtr fox = load(kData / "models/Fox/glTF-Binary/Fox.glb");
    ASSERT_TRUE(fox);
    EXPECT_NEAR(fox->clips[size_t(fox->findClip("Walk"))].length, 0.71f, 0.01f);
    ASSERT_EQ(fox->textures.size(), 1u);
    EXPECT_EQ(fox->textures[0]->width(), 1024);
}

// Each picture is reached through the first material, so this covers the link from material to
// texture as well as the decoding of the image.
TEST(ModelImport, TexturedStaticsCarryTheirPictures) {
    struct Case {
        fs::path file;
        int width;
    };
    const Case cases[] = {{kData / "models/GreenMan/glTF-Binary/greenman_hat.glb", 256},
                          {kData / "models/GreenMan/glTF-Binary/greenman_sword.glb", 256},
                          {kData / "models/GreenMan/glTF-Binary/greenman.glb", 512},
                          {kShared / "BoxTextured/glTF/BoxTextured.gltf", 256},
                          {kShared / "Duck/glTF-Binary/Duck.glb", 512},
                          {kShared / "CesiumMan/glTF-Binary/CesiumMan.glb", 1024}};
    for (const Case& c : cases) {
        // A missing file is named in the output and passed over without a failure, so a run
        // without the shared folder can still succeed with fewer checks.
        if (!fs::exists(c.file)) {
            std::cout << "[  SKIPPED ] " << c.file << " is not here (outside the repository)\n";
            continue;
        }
        SCOPED_TRACE(c.file.string());
        ModelPtr m = load(c.file);
        if (!m) continue;
        ASSERT_FALSE(m->materials.empty());
        TexturePtr t = m->materials[0]->getTexture("_MainTex");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), c.width);
        // Pixels are held as four values each whatever the source image had, so a 256 by 256
        // picture must give 262144.
        EXPECT_EQ(t->pixels().size(), size_t(t->width()) * size_t(t->height()) * 4);
        const MeshPtr& mesh = m->meshes[0].mesh;
        ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
        // The file's own texture coordinates come through as they are.
        const rawgltf::File raw(c.file);
        // This list is flat, two floats to a vertex, so entries 2 and 3 belong to vertex 1. The
        // comparison relies on the importer keeping the vertex order of the first primitive, and
        // it would show a flipped v coordinate.
        const auto uv = raw.floats(raw.json["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"].get<size_t>());
        EXPECT_NEAR(mesh->uvs[1].x, uv[2], 1e-6f);
        EXPECT_NEAR(mesh->uvs[1].y, uv[3], 1e-6f);
    }
}

TEST(ModelImport, WindingAndNormalsAgreeAfterTheMirror) {
    // The file's normals point out of the front of each triangle as the engine winds it.
    ModelPtr box = load(kData / "models/Box/glTF-Binary/Box.glb");
    ASSERT_TRUE(box);
    const Mesh& m = *box->meshes[0].mesh;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // Mirroring reverses the turn of a triangle. Edges (1,0,0) and (0,1,0) have the cross
        // product (0,0,1); mirrored in x they give (0,0,-1), while the normal (0,0,1) stays.
        // Unless the importer also swaps the order of the corners, this product comes out
        // negative.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m.normals[m.indices[i]]), 0.0f) << "triangle " << i / 3;
    }
    // Fox has no normals in the file: they are made from the triangles and point outwards from
    // its middle on the whole.
    ModelPtr fox = load(kData / "models/Fox/glTF-Binary/Fox.glb");
    ASSERT_TRUE(fox);
    const Mesh& f = *fox->meshes[0].mesh;
    const Vec3 centre = (f.boundsMin() + f.boundsMax()) * 0.5f;
    size_t outward = 0;
    // Each comparison adds 1 when the normal points away from the centre of the bounds and 0
    // otherwise.
    for (size_t v = 0; v < f.positions.size(); ++v) outward += glm::dot(f.normals[v], f.positions[v] - centre) > 0.0f;
    // Not every normal can pass, since surfaces such as the inner sides of legs face the middle.
    // For 1728 vertices more than 1296 must point outwards; normals made with the wrong winding
    // would turn the majority inwards.
    EXPECT_GT(outward, f.positions.size() * 3 / 4);
}

namespace {

// Sampling the raw file's clip with the format's plain rules (linear only), for the posed checks.
glm::vec4 rawSample(const rawgltf::File& raw, const nlohmann::json& sampler, float t) {
    const auto times = raw.floats(sampler["input"].get<size_t>());
    const auto values = raw.floats(sampler["output"].get<size_t>());
    // The number of components follows from the two lengths: 2 times with 8 values give 4, a
    // rotation, and with 6 values give 3, a translation or scale. This holds only with one value
    // per key; cubic samplers store three.
    const size_t w = values.size() / times.size();
    auto at = [&](size_t k) {
        glm::vec4 v(0);
        for (size_t c = 0; c < w; ++c) v[int(c)] = values[k * w + c];
        return v;
    };
    // Times outside the keys hold the first or last value. These two returns also protect the
    // search below: with t before the last key, k + 1 stays in range, and the two keys around t
    // are never equal, so the division is sound.
    if (t <= times.front()) return at(0);
    if (t >= times.back()) return at(times.size() - 1);
    size_t k = 0;
    while (times[k + 1] <= t) ++k;
    // This is the fraction of the way from key k to the next: with keys at 0.5 and 1.0, a t of 0.6
    // gives 0.2.
    const float s = (t - times[k]) / (times[k + 1] - times[k]);
    if (w == 4) {
        // The file stores quaternions as x, y, z, w, but the glm constructor takes w first. The
        // result goes back in the file's order, so the caller has to reorder it once more.
        const glm::vec4 a = at(k), b = at(k + 1);
        const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), s);
        return {q.x, q.y, q.z, q.w};
    }
    return glm::mix(at(k), at(k + 1), s);
}

// The raw file's nodes with one clip applied at `t`: local matrices by node.
std::vector<glm::mat4> rawPosedLocals(const rawgltf::File& raw, size_t clip, float t) {
    const size_t n = raw.nodeCount();
    // These are the format's defaults for parts a node leaves out: no translation, unit scale and,
    // below, the identity rotation.
    std::vector<glm::vec3> T(n, glm::vec3(0)), S(n, glm::vec3(1));
    std::vector<glm::quat> R(n, glm::quat(1, 0, 0, 0));
    // Marks nodes given as a whole matrix, whose T, R and S hold only defaults and must not be
    // used to build the local transform.
    std::vector<bool> matrix(n, false);
    for (size_t i = 0; i < n; ++i) {
        const auto& node = raw.node(i);
        matrix[i] = node.contains("matrix");
        if (node.contains("translation")) T[i] = {node["translation"][0], node["translation"][1], node["translation"][2]};
        if (node.contains("scale")) S[i] = {node["scale"][0], node["scale"][1], node["scale"][2]};
        if (node.contains("rotation")) R[i] = glm::quat(node["rotation"][3], node["rotation"][0], node["rotation"][1], node["rotation"][2]);
    }
    const auto& anim = raw.json["animations"][clip];
    // A channel replaces just the part it names. The other parts of the node keep their rest
    // values from the file, and nodes without a channel stay at rest altogether.
    for (const auto& ch : anim["channels"]) {
        const size_t node = ch["target"]["node"].get<size_t>();
        const glm::vec4 v = rawSample(raw, anim["samplers"][ch["sampler"].get<size_t>()], t);
        const std::string path = ch["target"]["path"];
        if (path == "translation") T[node] = glm::vec3(v);
        else if (path == "scale") S[node] = glm::vec3(v);
        else if (path == "rotation") R[node] = glm::quat(v.w, v.x, v.y, v.z);
        // Once a node is animated, its local matrix is composed from T, R and S instead of being
        // read from the file.
        matrix[node] = false;
    }
    std::vector<glm::mat4> out(n);
    // The product applies scale first, then rotation, then translation, as glTF lays down. The
    // rotation is normalized first so that rounding in the stored or interpolated values adds no
    // scale.
    for (size_t i = 0; i < n; ++i)
        out[i] = matrix[i] ? raw.local(i)
                           : glm::translate(glm::mat4(1), T[i]) * glm::mat4_cast(glm::normalize(R[i])) * glm::scale(glm::mat4(1), S[i]);
    return out;
}

}  // namespace

TEST(ModelImport, PosedJointsAndSkinnedVerticesMatchTheFile) {
    struct Case {
        const char* file;
        const char* clip;  // "" for the first
        float seconds;
    };
    const Case cases[] = {
        {"models/SimpleSkin/glTF/SimpleSkin.gltf", "", 1.3f},
        {"models/RiggedSimple/glTF-Binary/RiggedSimple.glb", "", 0.77f},
        {"models/RiggedFigure/glTF-Binary/RiggedFigure.glb", "", 0.6f},
        {"models/Fox/glTF-Binary/Fox.glb", "Walk", 0.33f},
        {"models/Robot/glTF-Binary/robot.glb", "Robot_Dance", 1.7f},
        {"models/GreenMan/glTF-Binary/greenman.glb", "3_attack", 0.4f},
        {"models/RecursiveSkeletons/glTF-Binary/RecursiveSkeletons.glb", "", 0.5f},
        {"conformance/Animation_Skin/Animation_Skin_01.gltf", "", 0.6f},
        {"conformance/Animation_SkinType/Animation_SkinType_00.gltf", "", 0.6f},
        {"conformance/Animation_SkinType/Animation_SkinType_02.gltf", "", 0.6f},
        {"conformance/Animation_SkinType/Animation_SkinType_03.gltf", "", 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = kData / c.file;
        ModelPtr model = load(file);
        if (!model) continue;
        const rawgltf::File raw(file);
        // An empty clip name selects clip 0. The same index is later used on the file's animation
        // list, so the importer must keep clips in the file's order.
        const int clip = *c.clip ? model->findClip(c.clip) : 0;
        ASSERT_GE(clip, 0);
        World world;
        SceneObject* root = model->instantiate(world);
        auto* instance = root->getComponent<ModelInstance>();
        // The pose has to be applied before any node position or skinned vertex is read below, as
        // both are taken from the scene objects.
        instance->pose(model->clips[size_t(clip)], c.seconds);
        const auto locals = rawPosedLocals(raw, size_t(clip), c.seconds);
        auto rawWorld = [&](size_t i) {
            glm::mat4 m = locals[i];
            // Parents are multiplied on the left until a negative index marks the root. For node 5
            // under node 2 under node 0 the result is locals[0] * locals[2] * locals[5].
            for (int p = raw.parent(i); p >= 0; p = raw.parent(size_t(p))) m = locals[size_t(p)] * m;
            return m;
        };
        // Joints where the independent reading puts them.
        for (size_t i = 0; i < raw.nodeCount(); ++i)
            if (SceneObject* o = instance->node(int(i)))
                expectNear(o->position(), rawgltf::mirrored(Vec3(rawWorld(i)[3])), 1e-3f, "node " + std::to_string(i));
        // A few vertices of each skinned node, skinned by hand from the raw accessors.
        for (size_t ni = 0; ni < raw.nodeCount(); ++ni) {
            const auto& node = raw.node(ni);
            if (!node.contains("skin") || !node.contains("mesh")) continue;
            const auto& skin = raw.json["skins"][node["skin"].get<size_t>()];
            // There is no fallback to identity here as there is in checkRestPose, so each skinned
            // model in the table must supply its inverse bind matrices.
            const auto ibm = raw.floats(skin["inverseBindMatrices"].get<size_t>());
            auto* sm = instance->node(int(ni))->getComponent<SkinnedMesh>();
            ASSERT_TRUE(sm);
            const std::vector<Vec3> posed = sm->skinnedPositions();
            // The importer puts the primitives of a mesh one after another into a single vertex
            // array, and base is where the current one begins. After a first primitive of 100
            // vertices, vertex 5 of the second is posed[105].
            size_t base = 0;
            for (const auto& prim : raw.json["meshes"][node["mesh"].get<size_t>()]["primitives"]) {
                const auto pos = raw.floats(prim["attributes"]["POSITION"].get<size_t>());
                const auto joints = raw.floats(prim["attributes"]["JOINTS_0"].get<size_t>());
                const auto weights = raw.floats(prim["attributes"]["WEIGHTS_0"].get<size_t>());
                const size_t count = pos.size() / 3;
                // The step gives seven or a few more samples per primitive: 160 vertices make a
                // step of 22 and 8 samples. Primitives with fewer than 7 vertices are checked in
                // full.
                for (size_t v = 0; v < count; v += std::max<size_t>(1, count / 7)) {
                    glm::vec4 sum(0);
                    float total = 0;
                    // Weights in a file may miss a sum of 1 by rounding, so they are divided by
                    // their total here, to match the unit sum expected of imported weights.
                    for (int k = 0; k < 4; ++k) total += weights[v * 4 + size_t(k)];
                    for (int k = 0; k < 4; ++k) {
                        const size_t j = size_t(joints[v * 4 + size_t(k)]);
                        glm::mat4 inv;
                        for (int e = 0; e < 16; ++e) inv[e / 4][e % 4] = ibm[j * 16 + size_t(e)];
                        // From right to left: the inverse bind matrix takes the vertex into the
                        // joint's space, then the joint's posed world matrix takes it into the
                        // scene. The joint number indexes the skin's joint list, not the nodes.
                        // The mesh node's own transform is left out, as glTF requires for skinned
                        // meshes.
                        sum += weights[v * 4 + size_t(k)] / total * (rawWorld(skin["joints"][j].get<size_t>()) * inv *
                                                                     glm::vec4(pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2], 1));
                    }
                    expectNear(posed[base + v], rawgltf::mirrored(glm::vec3(sum)), 2e-3f,
                               "node " + std::to_string(ni) + " vertex " + std::to_string(base + v));
                }
                // The offset moves on by the full vertex count, not by the number of samples
                // taken.
                base += count;
            }
        }
    }
}

TEST(ModelImport, AResourceByPathReadOnceAndInstantiatedLikeATemplate) {
    // Model::load takes paths relative to this root, unlike loadFile, which the load helper gives
    // a full path.
    assets::setRoot((kData / "models").string());
    std::string error;
    ModelPtr a = Model::load("Robot/glTF-Binary/robot.glb", error);
    ASSERT_TRUE(a) << error;
    // Pointers are compared, so the second load must hand back the very same model and not an
    // equal copy.
    EXPECT_EQ(Model::load("Robot/glTF-Binary/robot.glb", error), a);
    EXPECT_EQ(a->source, "Robot/glTF-Binary/robot.glb");
    // Paths that leave the asset folder or find nothing: nothing, with the path named; a failed
    // path is not remembered as a model.
    EXPECT_FALSE(Model::load("../conformance/Animation_Skin/Animation_Skin_00.gltf", error));
    EXPECT_NE(error.find("Animation_Skin_00.gltf"), std::string::npos) << error;
    EXPECT_FALSE(Model::load("Robot/none.glb", error));
    EXPECT_NE(error.find("Robot/none.glb"), std::string::npos) << error;
    EXPECT_FALSE(Model::load("Robot/none.glb", error));
    // Two instances under one parent: separate objects, the same meshes.
    World world;
    SceneObject* parent = world.createObject("Stage");
    SceneObject* one = a->instantiate(world, parent, "RobotA");
    SceneObject* two = a->instantiate(world, parent);
    EXPECT_EQ(one->parent(), parent);
    EXPECT_EQ(one->name(), "RobotA");
    // With no name given, the instance is called after the file, without folder or extension.
    EXPECT_EQ(two->name(), "robot");
    EXPECT_EQ(one->getComponent<ModelInstance>()->model, a);
    auto s1 = one->getComponentsInTree<SkinnedMesh>(true), s2 = two->getComponentsInTree<SkinnedMesh>(true);
    // This matches the 14 mesh nodes counted in the robot's figures: one skinned component for
    // each.
    ASSERT_EQ(s1.size(), 14u);
    ASSERT_EQ(s2.size(), 14u);
    EXPECT_EQ(s1[0]->mesh, s2[0]->mesh);
    // The mesh is shared, but each instance needs its own bone objects; with shared bones, posing
    // one instance would move both.
    EXPECT_NE(s1[0]->bones[0].get(), s2[0]->bones[0].get());
    EXPECT_TRUE(s1[0]->bones[0]->isChildOf(one));
    // Posing one leaves the other alone.
    one->getComponent<ModelInstance>()->pose(a->clips[0], 0.3f);
    const auto b1 = s1[0]->bounds(), b2 = s2[0]->bounds();
    // Both instances stand at the same place under one parent, so their bounds would be equal if
    // the pose had reached both or neither. The difference shows that it reached just one.
    EXPECT_GT(glm::length(b1.first - b2.first) + glm::length(b1.second - b2.second), 1e-3f);
    // The root is global state that outlasts this test, so it is reset for the tests that run
    // afterwards.
    assets::setRoot("");
}

namespace {
// A model of two nodes, Root and its child Arm, and two clips: "fall" turns Root and moves Arm;
// "stand" moves Arm only. Its buffer is inline, as a data URI.
ModelPtr fallAndStand() {
    // The order of the blocks in this list fixes the byte offsets in the buffer views below: times
    // at 0, Root's rotations at 8, then Arm's two tracks at 40 and 64, 88 bytes in all. A change
    // here must be carried over there.
    std::vector<float> f = {0.0f, 1.0f};                                   // times
    const Quat turned = glm::angleAxis(glm::radians(-82.0f), Vec3(1, 0, 0));
    // Two keys in the file's x, y, z, w order: the identity, then the turn of 82 degrees.
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, turned.x, turned.y, turned.z, turned.w}) f.push_back(v);  // Root
    for (float v : {0.0f, 0.5f, 0.0f, 0.0f, 0.1f, 0.2f}) f.push_back(v);   // Arm in "fall"
    // The first key equals Arm's rest translation and the second is 0.1 higher, which is the rise
    // the test on this model expects.
    for (float v : {0.0f, 0.5f, 0.0f, 0.0f, 0.6f, 0.0f}) f.push_back(v);   // Arm in "stand"
    std::string bytes(reinterpret_cast<const char*>(f.data()), f.size() * 4);
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Base64 turns each three bytes into one 24-bit number and writes it as four characters of 6
    // bits. Bytes missing from the last group count as zero bits.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
        const size_t left = bytes.size() - i;  // 1, 2 or 3 bytes in this group
        // A group of n bytes yields n + 1 characters and is filled up with '='. The 88 bytes here
        // leave one over after 29 full groups, so the text ends in two characters and "==".
        for (size_t k = 0; k < 4; ++k) b64 += k <= left ? table[(n >> (18 - 6 * k)) & 63] : '=';
    }
    nlohmann::json j = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"name", "Root"}, {"children", {1}}}, {{"name", "Arm"}, {"translation", {0, 0.5, 0}}}}},
        {"buffers", {{{"byteLength", bytes.size()}, {"uri", "data:application/octet-stream;base64," + b64}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 8}},
                         {{"buffer", 0}, {"byteOffset", 8}, {"byteLength", 32}},
                         {{"buffer", 0}, {"byteOffset", 40}, {"byteLength", 24}},
                         {{"buffer", 0}, {"byteOffset", 64}, {"byteLength", 24}}}},
        {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}, {"min", {0.0}}, {"max", {1.0}}},
                       {{"bufferView", 1}, {"componentType", 5126}, {"count", 2}, {"type", "VEC4"}},
                       {{"bufferView", 2}, {"componentType", 5126}, {"count", 2}, {"type", "VEC3"}},
                       {{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "VEC3"}}}},
        {"animations",
         {{{"name", "fall"},
           {"samplers", {{{"input", 0}, {"output", 1}}, {{"input", 0}, {"output", 2}}}},
           {"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "rotation"}}}},
                         {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}}}},
          {{"name", "stand"},
           {"samplers", {{{"input", 0}, {"output", 3}}}},
           {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}}}}}}},
    };
    const std::string text = j.dump();
    std::string error;
    ModelPtr m = Model::parse(std::vector<unsigned char>(text.begin(), text.end()), "fall-and-stand.gltf", "", error);
    EXPECT_TRUE(m) << error;
    return m;
}
}  // namespace

TEST(ModelImport, AClipThatKeysFewerNodesShowsItsOwnPoseNotTheRemainsOfTheOneBefore) {
    ModelPtr m = fallAndStand();
    ASSERT_TRUE(m);
    World world;
    auto* instance = m->instantiate(world)->getComponent<ModelInstance>();
    SceneObject* root = instance->node(m->findNode("Root"));
    SceneObject* arm = instance->node(m->findNode("Arm"));
    // Rest values are read before the first pose, since pose writes to these same objects.
    const Quat rest = root->localRotation();
    const Vec3 standAt = arm->localPosition();
    // Fallen: the root lies turned.
    instance->pose(m->clips[size_t(m->findClip("fall"))], 1.0f);
    ASSERT_GT(std::abs(glm::dot(root->localRotation(), rest)), 0.0f);
    // The dot product of two unit quaternions is the cosine of half the angle between them: 82
    // degrees give about 0.75, well under 0.9. The absolute value is taken because q and -q are
    // the same rotation.
    EXPECT_LT(std::abs(glm::dot(root->localRotation(), rest)), 0.9f);
    // Standing: the root is back at rest (the stand clip does not key it), the arm where the clip
    // puts it; posing the same clip on keeps both.
    const ModelClip& stand = m->clips[size_t(m->findClip("stand"))];
    // Time 0 comes first on purpose of the check: the root must be back at rest from the very
    // first pose of the new clip, and later poses must not disturb it.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        instance->pose(stand, t);
        EXPECT_NEAR(std::abs(glm::dot(root->localRotation(), rest)), 1.0f, 1e-5f) << t;
        // The track is linear over one second, so at 0.5 the arm stands 0.05 above its rest
        // height.
        EXPECT_NEAR(arm->localPosition().y, standAt.y + 0.1f * t, 1e-5f) << t;
    }
    // And the arm keyed by both clips follows whichever plays: no reset in between.
    instance->pose(m->clips[size_t(m->findClip("fall"))], 0.5f);
    // Halfway through the fall the root has turned 41 degrees, which gives about 0.94. This shows
    // that the return to rest does not hold back a clip that does key the root.
    EXPECT_LT(std::abs(glm::dot(root->localRotation(), rest)), 0.999f);
}
