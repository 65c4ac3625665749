#pragma once
// Models read from glTF 2.0 files (.gltf with its buffers and images, or one .glb): meshes,
// materials, textures, skins, a tree of nodes and animation clips.
//
//   std::string error;
//   auto robot = Model::load("models/robot.glb", error);   // a resource by path, shared while held
//   if (!robot) { log().error(error); return; }           // names the file and the element
//   SceneObject* figure = robot->instantiate(world, parent);  // the node tree as scene objects
//   figure->getComponent<ModelInstance>()->pose(robot->clips[0], 0.5f);
//
// What a load does and promises:
//   - The whole file is read and checked before anything is kept: a fault anywhere (a truncated
//     file, an index or accessor out of range, a joint the skin lacks, weights that are not
//     numbers or sum to zero, a missing buffer or image, a cycle among the nodes) gives nullptr
//     and an error that names the file and the element ("meshes[2].primitives[0].attributes.
//     JOINTS_0: ..."). There is no partly read model.
//   - glTF is right-handed with +Z out of the model's front; the engine is left-handed with +Z
//     forward. The importer mirrors X (x -> -x on every position, normal, translation and matrix;
//     quaternions (x, y, z, w) -> (x, -y, -z, w); triangles re-wound), so a model's front faces
//     the engine's forward and its left stays its left.
//   - Each glTF mesh becomes one Mesh with one sub-mesh per primitive, the primitives' vertices
//     one after another. Missing normals are worked out from the triangles. Joints and weights
//     (four a vertex) are read from unsigned bytes or shorts and from floats or normalised bytes
//     or shorts; weights are scaled to sum to 1.
//   - A node that has a mesh and a skin gets its own copy of the mesh carrying that skin's
//     inverse bind matrices as bind poses (identity where the skin has none); nodes that share
//     mesh and skin share the copy. The skinned node's own transform does not move its vertices:
//     they follow the joints only.
//   - Materials carry the base colour as "_Color" and the base colour texture as "_MainTex".
//     Textures are decoded to RGBA8 on the CPU; the renderer uploads them.
//   - External files (buffers, images) are read only from the model file's own folder tree;
//     a URI that leads elsewhere is refused.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Handle.h"
#include "core/Math.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/SkinnedMesh.h"
#include "render/Texture.h"

namespace eng {

class World;
class SceneObject;

/// An animation clip of a model: keyed translation, rotation and scale channels on its nodes.
struct ModelClip {
    enum class Target { Translation, Rotation, Scale };
    enum class Interpolation { Linear, Step, CubicSpline };
    struct Channel {
        int node = -1;
        Target target = Target::Translation;
        Interpolation interpolation = Interpolation::Linear;
        std::vector<float> times;  // seconds, increasing
        /// One value a key (xyz, or a quaternion as xyzw); for CubicSpline three a key: the
        /// in-tangent, the value, the out-tangent.
        std::vector<Vec4> values;
        /// The channel's value at `seconds`; held before the first key and after the last.
        Vec4 sample(float seconds) const;
    };
    std::string name;
    float length = 0.0f;  // the last key time of any channel
    std::vector<Channel> channels;
};

struct ModelNode {
    std::string name;  // "node<i>" when the file gives none
    int parent = -1;
    std::vector<int> children;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
    int mesh = -1;  // index into Model::meshes
    int skin = -1;  // index into Model::skins
    /// The mesh this node draws: the model mesh, or its copy bound to the node's skin.
    MeshPtr drawMesh;
};

struct ModelMesh {
    std::string name;
    MeshPtr mesh;               // one sub-mesh per primitive
    std::vector<int> materials;  // per sub-mesh: index into Model::materials, -1 for none
    // Coarser stand-ins from the mesh's "lods" extra ([{"mesh": index, "belowPixels": n}]): the
    // mesh of that index is drawn in place of this one while it spans fewer than n pixels.
    std::vector<std::pair<int, float>> lods;
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;                // node indices, in the order bone weights use them
    std::vector<Mat4> inverseBindMatrices;  // one per joint
    int skeleton = -1;                      // the node the file names as the skeleton root, or -1
};

class Model : public std::enable_shared_from_this<Model> {
public:
    std::string source;  // the path it was read from, for messages
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // top nodes of the scene, in file order
    std::vector<ModelMesh> meshes;
    std::vector<ModelSkin> skins;
    std::vector<MaterialPtr> materials;
    std::vector<TexturePtr> textures;
    std::vector<ModelClip> clips;

    /// Reads a model from the asset folder, once per path while it is held (later loads share it;
    /// once nothing holds it, neither an instance nor a caller, it is let go and read again when
    /// next asked for); nullptr with `error` set on any fault.
    static std::shared_ptr<const Model> load(const std::string& assetPath, std::string& error);
    /// Reads a model from any file (tools, tests). `source` names it in messages; "" uses `path`.
    static std::shared_ptr<const Model> loadFile(const std::string& path, std::string& error,
                                                 const std::string& source = "");
    /// Reads a model from text or bytes in memory (a .gltf text or a .glb); external files are
    /// looked up in `folder` (none when empty).
    static std::shared_ptr<const Model> parse(const std::vector<unsigned char>& bytes, const std::string& source,
                                              const std::string& folder, std::string& error);

    /// Builds the node tree as scene objects under `parent` (nullptr: a new root) and returns the
    /// object that holds it, named `name` (the file's name without folder and extension when
    /// empty). That object carries a ModelInstance; nodes with a mesh get a MeshHolder and a
    /// MeshRenderer, nodes with a skinned mesh a SkinnedMesh bound to the joints' objects.
    SceneObject* instantiate(World& world, SceneObject* parent = nullptr, const std::string& name = "") const;

    /// The world matrix of node `i` in the file's rest pose (its chain of parents' transforms).
    Mat4 restWorld(int node) const;
    int findNode(const std::string& name) const;
    int findClip(const std::string& name) const;
};

using ModelPtr = std::shared_ptr<const Model>;

/// On the object that holds an instantiated model: the model and the object of each node.
class ModelInstance : public Component {
public:
    ModelPtr model;
    std::vector<Ref<SceneObject>> nodes;  // by node index

    /// Sets every channel's node to the clip's value at `seconds` (nodes since destroyed are
    /// passed over). Controllers play a model's clips through this. When the clip differs from
    /// the one posed last, what the last one moved and this one does not key goes back to the
    /// model's rest pose first: a clip that keys only some bones (an idle after a fall that
    /// turned the root) shows its own pose, not the remains of the one before.
    void pose(const ModelClip& clip, float seconds);
    SceneObject* node(int index) const;

    static void bind(ClassBuilder<ModelInstance>& c);

private:
    /// Puts what the clip posed last keyed, and `next` does not, back to the rest pose.
    void restoreRest(const ModelClip& next);
    const ModelClip* posed_ = nullptr;  // the clip posed last (compared, never read)
    std::vector<std::pair<int, ModelClip::Target>> posedChannels_;  // what it keyed
};

/// Places a model by asset path: when it is made, the model is instantiated under its object
/// (named `name`, or after the file). Scene files and templates place models this way:
///   {"kind": "ModelSource", "fields": {"model": "Model/Player/GirlPlayer/Girl.gltf"}}
/// A model that cannot be read is logged with the object's path and leaves the object empty.
class ModelSource : public Component {
public:
    std::string model;
    std::string name;

    void onCreate() override;
    /// The instance's top object, or null when none was made.
    SceneObject* instance() const { return instance_.get(); }

    static void bind(ClassBuilder<ModelSource>& c);

private:
    Ref<SceneObject> instance_;
};

/// Registers ModelInstance and ModelSource with reflection (SkinnedMesh is a render type).
void registerModelTypes();

}  // namespace eng
