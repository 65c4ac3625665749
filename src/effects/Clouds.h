#pragma once
// The sky: the cloud image effect on the main camera, the volumes it and the volume materials
// read, the volume settings, and the sky object that follows the camera.
//
//   GameCamera { Camera, ProteanCloudEffect }     // clouds marched over the camera's picture
//   Sky        { MeshHolder "SkyDome", MeshRenderer "shaders/sky.glsl", Cloud }
//   Crystal    { MeshHolder "Box", MeshRenderer "shaders/volume.glsl", Texture3Dex, atest }
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/FieldTypes.h"
#include "core/Math.h"
#include "render/Camera.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/Texture.h"

namespace effects {
/// The rays from a camera's eye through the corners of its near plane, each scaled so that its
/// component along `forward` is 1, as the rows of a matrix (fourth components 0): row 0 lower
/// left, 1 lower right, 2 upper right, 3 upper left. `fieldOfView` is vertical, in degrees.
eng::Mat4 frustumCornerRays(float fieldOfView, float nearClip, float aspect, eng::Vec3 forward, eng::Vec3 up,
                            eng::Vec3 right);
/// The part of a `width` x `height` screen where a cloud layer between `bottom` and `top` can
/// show, for the corner rays of frustumCornerRays and an eye at `eyeHeight`: the pixels whose
/// ray heads towards the layer, with a pixel to spare on each side; the whole screen (a negative
/// width) from inside the layer, an empty rectangle when no ray heads towards it.
eng::PixelRect cloudRegion(const eng::Mat4& cornerRays, float eyeHeight, float bottom, float top, int width,
                           int height);
}  // namespace effects

/// The cloud image effect: before its camera's picture goes through the pass, it puts the
/// camera's corner rays ("_FrustumCornorsRay") and clip planes on the cloud materials. The march
/// (`marchShader`) runs in a picture 1/`resolutionDivisor` of the screen's size: it reads the
/// scene's depth and marches through a layer of clouds made of a noise volume ("_NoiseTex": a
/// yunGenerator's on the same object, else its own, made when the effect is first prepared for
/// drawing, so a headless run never makes it); the effect's own pass (`shader`) lays the
/// clouds over the picture as an overlay, inside the part of the screen where rays head towards
/// the layer (effects::cloudRegion).
class ProteanCloudEffect : public eng::ImageEffect {
public:
    ProteanCloudEffect() { shader = "shaders/effect_clouds.glsl"; }

    std::string marchShader = "shaders/effect_clouds_march.glsl";
    std::int32_t resolutionDivisor = 4;
    eng::Mat4 frustumCorners{1.0f};   // the last corner rays, one a row
    eng::Ref<eng::Camera> myCamera;   // the main camera, taken at start
    eng::Ref<eng::SceneObject> cameraTransform;

    // The cloud layer, handed to the material at start.
    float cloudBottom = 60.0f;        // world heights of the layer
    float cloudTop = 140.0f;
    float coverage = 0.5f;            // 0: clear sky .. 1: overcast
    float density = 1.0f;             // "_Density"
    std::int32_t samplingQuality = 10;  // "_SamplingQuality": samples along a ray through the layer
    eng::Vec3 wind{4.0f, 0.0f, 1.5f};   // drift of the clouds, world units a second

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void prepare(const eng::Camera& camera, int width, int height) override;

    static void bind(eng::ClassBuilder<ProteanCloudEffect>& c);

private:
    /// Calls `fn` with each of the effect's materials.
    template <class F>
    void eachMaterial(F&& fn) {
        if (material()) fn(*material());
        if (lowResMaterial()) fn(*lowResMaterial());
    }
    void takeNoise();
    eng::Vec3 drift_{0.0f};
    bool reported_ = false;
    bool noisePending_ = false;  // started, the noise volume not made yet
};

/// Builds, when it starts, a cube of `sizeTexture3d` x-slices from five pictures: most slices
/// copy the first picture, every sixth a randomly chosen one (see effects::slicePicks). Every
/// picture must be sizeTexture3d square; otherwise nothing is built and that is reported once.
class Texture3Dex : public eng::Component {
public:
    eng::Texture3DPtr texture;
    std::string t2d, t2d1, t2d2, t2d3, t2d4;  // picture paths, sources 0 to 4
    std::vector<std::uint32_t> cl, cl1, cl2, cl3, cl4;  // their texels, rows from the bottom
    std::int32_t xxx = 0;                // slice counter
    std::int32_t sizeTexture3d = 128;
    std::string tname = "1283d";

    void onStart() override;
    /// The volume, built now when it has not been yet; null when it cannot be built.
    eng::Texture3DPtr texture3D();
    /// A size^3 volume whose texel (x, y, z) is (x, y, z) / (size - 1) with alpha 1.
    static eng::Texture3DPtr CreateTexture3D(int size);

    static void bind(eng::ClassBuilder<Texture3Dex>& c);

private:
    void build();
    bool tried_ = false;
};

/// Makes a size^3 cloud-noise volume on request (GenerateNoise).
class yunGenerator : public eng::Component {
public:
    std::int32_t size = 32;
    eng::Texture3DPtr tex;
    void GenerateNoise();
    static void bind(eng::ClassBuilder<yunGenerator>& c);

private:
    bool reported_ = false;
};

/// The volume a volume setting names: the Texture3Dex or yunGenerator on `source` (built or
/// generated now when needed); null when it has none.
eng::Texture3DPtr volumeOf(eng::SceneObject* source);

/// Puts a volume, a density and a sampling quality on its renderer's own material once, at start.
class atest : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> mr;
    std::int32_t samplingIterations = 64;
    float density = 1.0f;
    eng::Ref<eng::SceneObject> t3d;  // the object whose volume becomes "_MainTex"
    float aaaaaa = 0.1f;

    void onStart() override;
    static void bind(eng::ClassBuilder<atest>& c);
};

/// The same settings on a shared material (`mt`: a shader's shared default material).
class ptt : public eng::Component {
public:
    eng::AssetRef<eng::Material> mt;
    eng::Ref<eng::SceneObject> t3d;
    float density = 0.0f;
    std::int32_t saamplingqua = 0;

    void onStart() override;
    static void bind(eng::ClassBuilder<ptt>& c);
};

/// Keeps its object (a sky) on the main camera and scrolls "_Offset" on its renderer's material.
class Cloud : public eng::Component {
public:
    float offset = 0.0f;
    float scrollSpeed = 0.001f;

    void onFrame() override;
    static void bind(eng::ClassBuilder<Cloud>& c);

private:
    bool reported_ = false;
};
