#pragma once
// The render list: what one frame draws, as plain data, made without GL from a world's render
// scene, so that it can be built and checked headless. The GL backend (render/Renderer.h) only
// carries it out.
//
//   RenderListBuilder builder;
//   RenderList list;
//   builder.build(scene, 1280, 720, list);   // gather, light and shadows, cull, levels of detail, sort
//   for (const CameraView& v : list.cameras)  // in depth order
//       for (const DrawBatch& b : v.batches)  // runs of one shader, material, mesh, sub-mesh
//           ... v.opaque[b.first .. b.first + b.count) ...
//
// Each thing drawn is a DrawItem of a kind. A new kind of drawable (particle systems) adds a DrawKind, fills its items in the builder and gets one case in the backend's
// draw of an item; an image effect is an ImagePass on the camera's chain, and the chain becomes
// the view's pass plan (render/PassPlan.h).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "render/FontAtlas.h"
#include "render/ImageEffect.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/PassPlan.h"
#include "render/SkinnedMesh.h"
#include "render/Texture.h"
#include "widgets/WidgetsView.h"

namespace eng {

class Camera;
class Component;
class ImageEffect;
class RenderScene;
class SceneObject;
class World;
struct Frustum;

enum class DrawKind {
    Mesh,    // a sub-mesh with a material, depth-tested, opaque
    Sprite,  // a textured quad, blended after the opaque items, seen from both sides
    Skinned, // a sub-mesh of a skinned mesh, posed on the GPU by its bones in the frame's palette
    Quads,   // a particle system's camera-facing quads in one mesh: one draw call, blended
};

/// The pointers lead into the renderers and materials of the scene: a list is read in the frame
/// that built it.
struct DrawItem {
    DrawKind kind = DrawKind::Mesh;
    const Component* source = nullptr;  // the renderer that made it
    const Material* material = nullptr;
    const Shader* shader = nullptr;     // the material's
    const MeshPtr* mesh = nullptr;      // the mesh drawn: the renderer's or a coarser stand-in
    int subMesh = 0;
    Mat4 model{1.0f};
    float distance = 0.0f;              // from the eye to the bounding sphere's centre
    // Skinned: its bone matrices are RenderList::bones[boneFirst .. boneFirst + boneCount).
    std::uint32_t boneFirst = 0, boneCount = 0;
    // Sprite, Quads
    const TexturePtr* texture = nullptr;  // null or empty: white
    Vec4 color{1.0f};
    bool additive = false;                // Quads: added to what is behind, not blended over it
};

/// A run of consecutive items of one shader, material, mesh and sub-mesh: one instanced draw when
/// the shader takes its placement per instance, else one draw per item.
struct DrawBatch {
    size_t first = 0;
    size_t count = 0;
};

struct CameraView {
    Camera* camera = nullptr;
    Mat4 view{1.0f}, projection{1.0f}, viewProj{1.0f};
    Vec3 eye{0.0f};
    bool clear = true;
    Vec4 clearColor{0.0f};
    /// From the eye to the far plane's corners in world space: lower left, lower right, upper
    /// right, upper left (image effects that march rays get them as the columns of
    /// `uFrustumCorners`).
    Vec3 cornerRays[4];
    /// Visible opaque items, sorted by shader, material, mesh, sub-mesh, then near to far.
    std::vector<DrawItem> opaque;
    std::vector<DrawBatch> batches;  // over `opaque`, in order
    /// Per opaque item, in the same order: its model matrix (16 floats), then its normal matrix (9).
    std::vector<float> instances;
    static constexpr size_t floatsPerInstance = 25;
    /// Visible skinned items, sorted as the opaque ones, drawn after them.
    std::vector<DrawItem> skinned;
    std::vector<DrawBatch> skinnedBatches;  // over `skinned`: one instanced draw each
    /// Blended items after the opaque ones, in the order their renderers were enabled.
    std::vector<DrawItem> blended;
    /// The camera's image effects, in order; empty: the camera draws straight to the screen.
    std::vector<ImagePass> effects;
    /// What the backend runs for them (render/PassPlan.h).
    PassPlan plan;
    /// The lowest and highest world heights of what the view draws (its bounds), backgrounds
    /// left out; lowest > highest when it draws nothing.
    float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
    /// Every pass is an overlay over the empty sky: the camera draws straight to the screen.
    bool effectsOverSky() const {
        if (effects.empty() || !clear) return false;
        for (const ImagePass& p : effects)
            if (!p.overlay || !p.overSky) return false;
        return true;
    }
};

/// The scene's light for the frame, in linear values (the Light's colours decoded with gamma 2,
/// as the shaders do): what every lit shader gets as uniforms (shaders/parts/lighting.glsl).
/// Without a Light in the scene: a sun from above and behind, no fog, no shadow.
struct SceneLight {
    Vec3 direction{0.0f};
    Vec3 color{1.0f};
    Vec3 ambient{0.35f * 0.35f};         // from the sky, on a face turned up
    Vec3 groundAmbient{0.22f * 0.22f};   // from the ground, on a face turned down
    Vec3 horizon{0.78f * 0.78f, 0.86f * 0.86f, 0.93f * 0.93f};  // the sky's colours
    Vec3 zenith{0.30f * 0.30f, 0.52f * 0.52f, 0.84f * 0.84f};
    float fogStart = 0.0f, fogEnd = 1.0f, fogMax = 0.0f;  // fogMax 0: no fog
    float exposure = 1.0f;
};

/// The frame's shadow map: the light's view of what casts shadows near the main camera, drawn
/// depth only before the cameras; the lit shaders read it through `lookup`.
struct ShadowView {
    bool on = false;   // false: nothing is drawn and nothing is in shadow
    int size = 0;      // texels a side
    /// World to the light's clip space (an orthographic box along the light), and world to the
    /// map's texture space (x, y in 0..1, depth in 0..1).
    Mat4 viewProj{1.0f}, lookup{1.0f};
    float strength = 0.0f;    // how much of the sun a shadow takes away
    float texel = 0.0f;       // world units a texel
    float bias = 0.0f;        // what a point's depth in the map is lessened by before comparing
    float distance = 0.0f;    // shadows fade out towards this distance from the eye
    /// Casting items, whatever their material: meshes sorted by mesh and sub-mesh, cut into runs
    /// of one mesh and sub-mesh (one instanced draw each), with their model matrices (16 floats
    /// each); skinned items likewise, each with its first bone.
    std::vector<DrawItem> meshes;
    std::vector<DrawBatch> meshBatches;
    std::vector<float> instances;
    static constexpr size_t floatsPerInstance = 16;
    std::vector<DrawItem> skinned;
    std::vector<DrawBatch> skinnedBatches;
    void clear() {
        on = false;
        meshes.clear();
        meshBatches.clear();
        instances.clear();
        skinned.clear();
        skinnedBatches.clear();
    }
};

struct RenderList {
    SceneLight light;
    ShadowView shadow;
    std::vector<CameraView> cameras;  // in depth order
    /// The bone palette: every enabled skinned mesh's bone matrices (world matrix times bind
    /// pose), one mesh after another, worked out once a frame for all cameras.
    std::vector<Mat4> bones;
    void clear() {
        cameras.clear();
        bones.clear();
        light = SceneLight{};
        shadow.clear();
    }
};

/// Builds render lists. It keeps a bounding sphere per mesh (remade when the mesh's version
/// changes) and reports a mesh that cannot be drawn once per version.
class RenderListBuilder {
public:
    /// One gather function a kind of drawable, then per camera: its view, culling and sorting,
    /// the blended kinds, its effects. A new kind adds a DrawKind, one gather function called
    /// here and one case in the backend.
    void build(const RenderScene& scene, int screenWidth, int screenHeight, RenderList& out);

private:
    struct Gathered;
    void forgetGone(const RenderScene& scene);
    void gatherMeshes(const RenderScene& scene);
    void gatherSkinned(const RenderScene& scene, RenderList& out);
    void pickLight(const RenderScene& scene, RenderList& out);
    /// The shadow map's box round the main camera's view and its casters.
    void planShadows(const RenderScene& scene, int w, int h, RenderList& out);
    void setUpView(Camera& camera, int w, int h, CameraView& v);
    const MeshPtr* standIn(const Gathered& g, float distance, float pixelsPerUnit);
    void cullMeshes(const Frustum& frustum, float pixelsPerUnit, CameraView& v);
    void cullSkinned(const Frustum& frustum, float pixelsPerUnit, CameraView& v);
    void gatherSprites(const RenderScene& scene, CameraView& v);
    void gatherQuads(const RenderScene& scene, const Camera& camera, CameraView& v);
    void collectEffects(Camera& camera, int w, int h, CameraView& v);

    struct Bounds {
        std::weak_ptr<Mesh> owner;
        std::uint64_t version = 0;
        bool drawable = false;
        Vec3 center{0.0f};
        float radius = 0.0f;
        Vec3 halfExtent{0.0f};  // of its box
    };
    /// Null when the mesh cannot be drawn (empty or inconsistent).
    const Bounds* bounds(const MeshPtr& mesh);
    std::map<const Mesh*, Bounds> bounds_;
    struct Skin {
        std::weak_ptr<Mesh> owner;
        std::uint64_t version = 0;
        BoneSpheres spheres;
    };
    /// Null when the mesh has no bone weights to be posed by.
    const BoneSpheres* spheres(const MeshPtr& mesh);
    std::map<const Mesh*, Skin> skins_;
    std::vector<Mat4> boneScratch_;
    std::unordered_map<const SceneObject*, Mat4> boneWorlds_;  // this frame's bone world matrices
    struct Palette {
        size_t count;
        std::uint32_t first;
        const SkinnedMesh* owner;
    };
    /// This frame's runs of the palette, by their first bone.
    std::unordered_map<const SceneObject*, std::vector<Palette>> palettes_;
    struct Gathered {
        DrawItem item;
        Vec3 center;
        float radius;
        float halfHeight;     // of its box in the world, about `center`
        const MeshPtr* full;  // the renderer's own mesh
        bool casts;           // into the shadow map
    };
    std::vector<Gathered> gathered_;
    size_t firstSkinned_ = 0;  // the skinned items' first place in gathered_
    struct Visible {
        const Gathered* g;
        const MeshPtr* mesh;  // drawn: the renderer's or a coarser stand-in
        float distance;
    };
    std::vector<Visible> visible_;
    std::vector<Visible> reordered_;  // the solid runs nearest first (cullMeshes)
    std::vector<DrawBatch> runs_;
    size_t quadsUsed_ = 0;
    /// The quads of each quad source for each camera view of the last build (a deque: items
    /// point at its elements, which must stay put as it grows).
    std::deque<MeshPtr> quadMeshes_;
};

// --- widgets -------------------------------------------------------------------------------

/// What the widget pass draws in one frame, in order (later items on top): the toolkit's own
/// draw type. An image with a fill amount is drawn cut to that amount from the left (or from the
/// bottom when vertical); its `texture` is drawn, or a plain colour when it has none.
struct WidgetList {
    std::vector<WidgetDraw> items;
    /// An opaque plain-colour image whose whole rectangle is drawn covers every pixel of a screen
    /// of `width` x `height`: nothing beneath the widgets can be seen (the cameras are not drawn).
    bool coversScreen(int width, int height) const;
};

namespace widgetlist {
/// The widget toolkit's finished draws: its canvases of `world`, back to front, then the texts
/// outside any canvas as the toolkit places them (widgets::looseTextDraws).
/// Pictures are resolved through the texture cache; one that cannot be read is reported once and
/// drawn as a see-through stand-in.
void fromWorld(World& world, int screenWidth, int screenHeight, WidgetList& out);
}  // namespace widgetlist

/// The widget list laid out as triangles: six vertices a quad, eight floats a vertex (position 2,
/// uv 2, colour 4), in runs that sample one texture. Texts become glyph quads from the font atlas
/// (glyphs are baked here), small pictures are copied into the atlas so that they share its runs.
struct WidgetGeometry {
    struct Run {
        TexturePtr texture;
        size_t first = 0;  // vertex
        size_t count = 0;
    };
    std::vector<float> vertices;
    std::vector<Run> runs;
    static constexpr size_t floatsPerVertex = 8;
    void layout(const WidgetList& list, FontAtlas& font);

private:
    void layOnce(const WidgetList& list, FontAtlas& font);
};

}  // namespace eng
