// glTF import: any bytes (a .gltf text or a .glb, buffers and images inside it as data or the
// binary chunk; no folder, so no file is ever read) load whole or are refused with a message
// that names the input, never a crash. A loaded model's meshes are sound, and it can be
// instantiated, posed by each of its clips and skinned.
//
// Seeds: box.glb is the Box sample (CC-BY-4.0, (c) 2017 Cesium) and simple_skin.gltf the
// SimpleSkin sample (CC0-1.0), both as in tests/model/data/models; primitives.gltf and
// skin_clip.gltf are the conformance models Mesh_Primitives_00 and Animation_Skin_00 (MIT,
// tests/model/data/conformance/LICENSE) with their buffers made data; textured.gltf is our own.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/SceneObject.h"
#include "core/World.h"
#include "model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    static const bool registered = (eng::registerModelTypes(), true);
    (void)registered;
    const std::vector<unsigned char> bytes(data, data + size);
    std::string error;
    eng::ModelPtr model = eng::Model::parse(bytes, "fuzz.gltf", "", error);
    if (!model) {
        if (error.rfind("fuzz.gltf: ", 0) != 0) std::abort();  // a refusal names the input and says why
        eng::log().info(error);
        return 0;
    }
    for (const eng::ModelMesh& mm : model->meshes)
        if (!mm.mesh || !mm.mesh->validate().empty() || mm.materials.size() != mm.mesh->subMeshes.size()) std::abort();
    for (size_t i = 0; i < model->nodes.size(); ++i) (void)model->restWorld(int(i));

    eng::World world;
    eng::SceneObject* root = model->instantiate(world);
    auto* instance = root->getComponent<eng::ModelInstance>();
    if (!instance || instance->nodes.size() != model->nodes.size()) std::abort();
    for (const eng::ModelClip& clip : model->clips) {
        if (!(clip.length >= 0.0f)) std::abort();
        for (float t : {-1.0f, 0.0f, clip.length * 0.37f, clip.length, clip.length + 1.0f}) instance->pose(clip, t);
    }
    for (eng::SkinnedMesh* skinned : root->getComponentsInTree<eng::SkinnedMesh>(true)) (void)skinned->bounds();
    world.frame(0.02f);
    eng::log().info("loaded: " + std::to_string(model->meshes.size()) + " meshes, " + std::to_string(model->clips.size()) +
                    " clips, " + std::to_string(model->textures.size()) + " textures");
    return 0;
}
