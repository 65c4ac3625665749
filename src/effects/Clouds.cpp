/*
 * Draws a sky of marched clouds and supplies the 3D textures it reads. The cloud effect loads its
 * march material at creation, writes the layer settings at start, and before drawing sends camera
 * rays, clip planes, drift and sun direction to its materials and works out which screen rectangle
 * can hold clouds. Two volume makers, one stacking pictures and one producing noise, build on
 * demand, so volumeOf may be called before or after they start. Two small components hand such a
 * volume to a material at start, and the last keeps its object on the main camera while scrolling
 * an offset.
 */
#include "effects/Clouds.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_access.hpp>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/Volumes.h"
#include "render/RenderScene.h"

using eng::Vec3;
using eng::Vec4;

namespace {
std::string where(const eng::Component& c) { return c.kindName() + " on \"" + c.object()->path() + "\""; }
}  // namespace

namespace effects {
// The axes must be unit length and perpendicular to each other, because one scale taken from the
// top left corner serves all four. The near distance cancels out: 90 degrees, aspect 2 and near
// 0.5 give h = 0.5, a top left corner of 0.5 forward, 0.5 up and 1 to the left, and so the ray
// forward + up - 2 right.
eng::Mat4 frustumCornerRays(float fieldOfView, float nearClip, float aspect, Vec3 forward, Vec3 up, Vec3 right) {
    const float n = std::max(nearClip, 1e-4f);  // a camera clamps its near plane the same way
    const float h = n * std::tan(fieldOfView * 0.5f * 0.017453292f);
    const Vec3 toUp = up * h, toRight = right * h * aspect;
    const Vec3 topLeft = forward * n + toUp - toRight, topRight = forward * n + toUp + toRight;
    const Vec3 bottomLeft = forward * n - toUp - toRight, bottomRight = forward * n - toUp + toRight;
    // Normalised and scaled by |corner| / n: the corner over n, a ray whose step along forward is 1.
    const float s = glm::length(topLeft) / n;
    auto ray = [s](Vec3 c) {
        const float len = glm::length(c);
        return len > 0.0f ? Vec4(c / len * s, 0.0f) : Vec4(0.0f);
    };
    eng::Mat4 m(1.0f);
    m = glm::row(m, 0, ray(bottomLeft));
    m = glm::row(m, 1, ray(bottomRight));
    m = glm::row(m, 2, ray(topRight));
    m = glm::row(m, 3, ray(topLeft));
    return m;
}

eng::PixelRect cloudRegion(const eng::Mat4& cornerRays, float eyeHeight, float bottom, float top, int width,
                           int height) {
    if (eyeHeight >= bottom && eyeHeight <= top) return {};  // inside the layer: every ray
    // A ray reaches the layer only when it climbs towards it (the eye below) or falls (above).
    // The rays change linearly across the screen, so these pixels are one side of a line: the
    // screen's square clipped to it, and the box around what is left.
    const float sign = eyeHeight < bottom ? 1.0f : -1.0f;
    const Vec4 rowY = glm::column(cornerRays, 1);  // the corners' upward components
    // With the sign applied, a positive value means heading towards the layer from either side.
    // The upper right corner is not read, since a linear f fixes it as br + tl - bl.
    const float bl = sign * rowY[0], br = sign * rowY[1], tl = sign * rowY[3];
    auto f = [&](float u, float v) { return bl + u * (br - bl) + v * (tl - bl); };
    const eng::Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both start outside the 0 to 1 square, so when no point is taken hi stays below lo, which is
    // the test for an empty result.
    eng::Vec2 lo(2.0f), hi(-1.0f);
    for (int i = 0; i < 4; ++i) {
        const eng::Vec2 a = square[i], b = square[(i + 1) % 4];
        const float fa = f(a.x, a.y), fb = f(b.x, b.y);
        auto take = [&](eng::Vec2 p) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        };
        if (fa > 0.0f) take(a);
        // Where the edge crosses zero. Just one end is above zero here, so fa - fb cannot be 0; fa
        // = -1 and fb = 1 give -1 / -2, the midpoint.
        if ((fa > 0.0f) != (fb > 0.0f)) take(a + (b - a) * (fa / (fa - fb)));
    }
    if (hi.x < lo.x) return {0, 0, 0, 0};  // no ray reaches it
    // A pixel more on each side: the pass reads the small picture filtered.
    const int x0 = std::max(int(std::floor(lo.x * float(width))) - 1, 0);
    const int y0 = std::max(int(std::floor(lo.y * float(height))) - 1, 0);
    const int x1 = std::min(int(std::ceil(hi.x * float(width))) + 1, width);
    const int y1 = std::min(int(std::ceil(hi.y * float(height))) + 1, height);
    // A level 90 degree camera below the layer has f = 2v - 1, so v runs from 0.5 to 1. On a 320 x
    // 180 screen that gives y0 = 89 and y1 = 180, hence {0, 89, 320, 91}.
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace effects

// --- ProteanCloudEffect ------------------------------------------------------------------------

void ProteanCloudEffect::onCreate() {
    eng::ImageEffect::onCreate();
    setOverlay(true);
    // A low-resolution material already in place is kept. With an empty marchShader and none in
    // place, onStart reports the lack.
    if (lowResMaterial() || marchShader.empty()) return;
    std::string error;
    eng::ShaderPtr s = eng::Shader::find(marchShader, error);
    if (!s) {
        eng::log().error(where(*this) + ": " + error + "; no clouds");
        return;
    }
    auto m = std::make_shared<eng::Material>(s);
    m->name = marchShader;
    setLowResPass(std::move(m), std::clamp(resolutionDivisor, 1, 16));
}

void ProteanCloudEffect::onStart() {
    // The main camera wins over one on this object; when there is neither, prepare works from the
    // camera it is handed.
    myCamera = eng::Camera::main(world());
    if (!myCamera) myCamera = getComponent<eng::Camera>();
    cameraTransform = myCamera ? myCamera->object() : nullptr;
    if (!material() || !lowResMaterial()) {
        if (!reported_) eng::log().error(where(*this) + ": no cloud material (shader \"" + shader + "\"); no clouds");
        reported_ = true;
        return;
    }
    // Set only once both materials exist, so an effect that cannot draw never pays for a noise
    // volume.
    noisePending_ = true;  // made when first drawn (takeNoise)
    // Quality, density and coverage are written here and not again in prepare, so changing those
    // fields later does not reach the materials. The heights are sorted: a bottom of 140 and a top
    // of 60 still give (60, 140).
    eachMaterial([&](eng::Material& m) {
        m.setInt("_SamplingQuality", std::clamp(samplingQuality, 1, 64));
        m.setFloat("_Density", std::max(density, 0.0f));
        m.setFloat("_Coverage", std::clamp(coverage, 0.0f, 1.0f));
        m.setVector("_CloudLayer", Vec4(std::min(cloudBottom, cloudTop), std::max(cloudBottom, cloudTop), 0, 0));
    });
}

// Summing steps, rather than multiplying wind by total time, lets the wind change without the
// clouds jumping. The default wind gives (2, 0, 0.75) after half a second.
void ProteanCloudEffect::onFrame() { drift_ += wind * eng::time::delta(); }

// The noise volume is data for the GPU alone: it is made (or taken from a yunGenerator on the
// same object) the first time the renderer prepares the effect, not at start.
void ProteanCloudEffect::takeNoise() {
    noisePending_ = false;
    eng::Texture3DPtr noise;
    // An existing volume is reused. A generator whose size is out of range leaves tex null, and
    // the built-in 32-texel volume then takes its place.
    if (auto* gen = getComponent<yunGenerator>()) {
        if (!gen->tex) gen->GenerateNoise();
        noise = gen->tex;
    }
    if (!noise) noise = effects::cloudNoise(32, 7u);
    eachMaterial([&](eng::Material& m) {
        // A material that already has a noise texture keeps it.
        if (!m.has("_NoiseTex")) m.setTexture3D("_NoiseTex", noise);
    });
}

void ProteanCloudEffect::prepare(const eng::Camera& camera, int width, int height) {
    if (noisePending_) takeNoise();
    const eng::Camera* cam = myCamera ? myCamera.get() : &camera;
    const eng::SceneObject* t = cameraTransform ? cameraTransform.get() : cam->object();
    frustumCorners = effects::frustumCornerRays(cam->fieldOfView, cam->nearClip, cam->aspectFor(width, height),
                                                t->forward(), t->up(), t->right());
    // Stands in when there is no render scene or no light. Like a light's forward it points the
    // way the light travels, which is why it is negated for "_SunDir".
    Vec3 sun = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
    if (const auto* scene = world().module<eng::RenderScene>())
        if (const eng::Light* l = scene->light()) sun = l->object()->forward();
    // Far is held slightly beyond near: near 1 and far 0.5 are sent as 1 and 1.001.
    const Vec4 clip(std::max(cam->nearClip, 1e-4f), std::max(cam->farClip, cam->nearClip * 1.001f), 0, 0);
    // Nothing drawn below the layer can stand behind a cloud: the renderer then lays the clouds
    // over the empty sky only, without a copy of the picture.
    setHeightBand(std::min(cloudBottom, cloudTop), std::max(cloudBottom, cloudTop));
    // Reads the frustumCorners stored above, so it must follow them. The heights have to be
    // sorted: given 140 and 60 as they stand, an eye at 100 would count as below the layer instead
    // of inside it.
    setRegion(effects::cloudRegion(frustumCorners, t->position().y, std::min(cloudBottom, cloudTop),
                                   std::max(cloudBottom, cloudTop), width, height));
    eachMaterial([&](eng::Material& m) {
        m.setMatrix("_FrustumCornorsRay", frustumCorners);
        m.setVector("_ClipPlanes", clip);
        m.setVector("_Drift", Vec4(drift_, 0.0f));
        m.setVector("_SunDir", Vec4(-sun, 0.0f));  // towards the sun
    });
}

void ProteanCloudEffect::bind(eng::ClassBuilder<ProteanCloudEffect>& c) {
    c.field("marchShader", &ProteanCloudEffect::marchShader);
    c.field("resolutionDivisor", &ProteanCloudEffect::resolutionDivisor);
    c.field("cloudBottom", &ProteanCloudEffect::cloudBottom);
    c.field("cloudTop", &ProteanCloudEffect::cloudTop);
    c.field("coverage", &ProteanCloudEffect::coverage);
    c.field("density", &ProteanCloudEffect::density);
    c.field("samplingQuality", &ProteanCloudEffect::samplingQuality);
    c.field("wind", &ProteanCloudEffect::wind);
}

// --- Texture3Dex ---------------------------------------------------------------------------------

void Texture3Dex::onStart() { build(); }

eng::Texture3DPtr Texture3Dex::texture3D() {
    // Another component may ask before this one has started; the build then happens here and
    // onStart finds it done. After a failed build this returns null without trying again.
    if (!texture && !tried_) build();
    return texture;
}

void Texture3Dex::build() {
    if (tried_) return;
    // Set before the checks, so a failure also counts as the one attempt and is logged once.
    tried_ = true;
    const int n = sizeTexture3d;
    auto fail = [&](const std::string& why) { eng::log().error(where(*this) + ": no volume: " + why); };
    // Memory grows with the cube of the size: at 4 bytes a texel, 128 takes 8 MiB and 512 takes
    // 512 MiB.
    if (n <= 0 || n > 512) return fail("sizeTexture3d is " + std::to_string(n) + " (1 to 512)");
    const std::string* paths[5] = {&t2d, &t2d1, &t2d2, &t2d3, &t2d4};
    static const char* names[5] = {"t2d", "t2d1", "t2d2", "t2d3", "t2d4"};
    std::vector<std::uint32_t>* texels[5] = {&cl, &cl1, &cl2, &cl3, &cl4};
    // Stops at the first picture that fails, leaving the texels of the earlier ones filled and
    // texture null.
    for (int s = 0; s < 5; ++s) {
        std::string error;
        eng::TexturePtr pic = eng::textures::byPath(*paths[s], &error);
        if (!pic) {
            return fail(std::string(names[s]) + " \"" + *paths[s] + "\" cannot be read" +
                        (error.empty() ? "" : " (" + error + ")"));
        }
        if (pic->width() != n || pic->height() != n)
            return fail(std::string(names[s]) + " \"" + *paths[s] + "\" is " + std::to_string(pic->width()) + "x" +
                        std::to_string(pic->height()) + ", the volume needs " + std::to_string(n) + "x" +
                        std::to_string(n) + " (sizeTexture3d)");
        *texels[s] = effects::texelsFromBottom(*pic);
    }
    auto volume = std::make_shared<eng::Texture3D>(n, n, n, eng::TexelFormat::Rgba8);
    volume->name = tname;
    // Reached only after all five pictures have passed, so a failure above makes no use of the
    // world's random source.
    const std::vector<int> picks = effects::slicePicks(n, xxx, world().random());
    std::string error;
    if (!effects::fillSlices(*volume, {&cl, &cl1, &cl2, &cl3, &cl4}, picks, error)) return fail(error);
    // Assigned last, so callers never receive a volume whose slices failed to fill.
    texture = volume;
}

eng::Texture3DPtr Texture3Dex::CreateTexture3D(int size) {
    // A size of 1 would divide by zero below. With size 5 the step is 0.25, and texel (4, 2, 0)
    // holds (1, 0.5, 0, 1).
    if (size < 2) return nullptr;
    auto t = std::make_shared<eng::Texture3D>(size, size, size, eng::TexelFormat::Rgba8);
    const float inv = 1.0f / float(size - 1);
    for (int z = 0; z < size; ++z)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) t->setTexel(x, y, z, Vec4(float(x) * inv, float(y) * inv, float(z) * inv, 1.0f));
    return t;
}

void Texture3Dex::bind(eng::ClassBuilder<Texture3Dex>& c) {
    c.field("t2d", &Texture3Dex::t2d);
    c.field("t2d1", &Texture3Dex::t2d1);
    c.field("t2d2", &Texture3Dex::t2d2);
    c.field("t2d3", &Texture3Dex::t2d3);
    c.field("t2d4", &Texture3Dex::t2d4);
    c.field("xxx", &Texture3Dex::xxx);
    c.field("sizeTexture3d", &Texture3Dex::sizeTexture3d);
    c.field("tname", &Texture3Dex::tname);
}

// --- yunGenerator --------------------------------------------------------------------------------

void yunGenerator::GenerateNoise() {
    // A bad size leaves any earlier tex in place. A good one makes a new volume on each call, so
    // callers that only need some volume test tex first.
    if (size <= 0 || size > 256) {
        if (!reported_) eng::log().error(where(*this) + ": size " + std::to_string(size) + " makes no volume (1 to 256)");
        reported_ = true;
        return;
    }
    tex = effects::cloudNoise(size, 7u);
}

void yunGenerator::bind(eng::ClassBuilder<yunGenerator>& c) {
    c.field("size", &yunGenerator::size);
    c.method("GenerateNoise", &yunGenerator::GenerateNoise);
}

// --- volume settings -----------------------------------------------------------------------------

eng::Texture3DPtr volumeOf(eng::SceneObject* source) {
    if (!source) return nullptr;
    // A Texture3Dex decides the result even when its build failed; a generator on the same object
    // is not tried after it.
    if (auto* t = source->getComponent<Texture3Dex>()) return t->texture3D();
    if (auto* g = source->getComponent<yunGenerator>()) {
        if (!g->tex) g->GenerateNoise();
        return g->tex;
    }
    return nullptr;
}

namespace {
void applyVolume(eng::Material& m, int quality, eng::Texture3DPtr volume, float density) {
    m.setInt("_SamplingQuality", quality);
    // A null volume leaves "_MainTex" alone, while quality and density are written regardless and
    // without clamping.
    if (volume) m.setTexture3D("_MainTex", std::move(volume));
    m.setFloat("_Density", density);
}
}  // namespace

void atest::onStart() {
    if (!mr) {
        eng::log().error(where(*this) + ": no renderer (mr) to take the volume settings");
        return;
    }
    eng::Texture3DPtr v = volumeOf(t3d.get());
    if (!v) eng::log().error(where(*this) + ": t3d names no object with a volume; \"_MainTex\" is left as it was");
    // Runs even when no volume was found, so the other two settings still take effect.
    applyVolume(mr->material(), samplingIterations, v, density);
}

void atest::bind(eng::ClassBuilder<atest>& c) {
    c.field("mr", &atest::mr);
    c.field("samplingIterations", &atest::samplingIterations);
    c.field("density", &atest::density);
    c.field("t3d", &atest::t3d);
    c.field("aaaaaa", &atest::aaaaaa);
}

void ptt::onStart() {
    std::string error;
    // The reason for a failed lookup comes back in error; without a material there is nothing to
    // set, so the volume is not even built.
    eng::MaterialPtr m = mt.get(error);
    if (!m) {
        eng::log().error(where(*this) + ": no material \"" + mt.path + "\"" + (error.empty() ? "" : ": " + error));
        return;
    }
    eng::Texture3DPtr v = volumeOf(t3d.get());
    if (!v) eng::log().error(where(*this) + ": t3d names no object with a volume; \"_MainTex\" is left as it was");
    applyVolume(*m, saamplingqua, v, density);
}

void ptt::bind(eng::ClassBuilder<ptt>& c) {
    c.field("mt", &ptt::mt);
    c.field("t3d", &ptt::t3d);
    c.field("density", &ptt::density);
    c.field("saamplingqua", &ptt::saamplingqua);
}

// --- Cloud ---------------------------------------------------------------------------------------

void Cloud::onFrame() {
    // Copies the position but not the rotation, so turning the camera does not turn the sky. With
    // no main camera the object stays put and the offset still advances.
    if (eng::Camera* cam = eng::Camera::main(world())) object()->setPosition(cam->object()->position());
    // Scaled by frame time to be independent of frame rate: the default speed adds 0.06 a minute.
    offset += eng::time::delta() * scrollSpeed;
    auto* r = getComponent<eng::MeshRenderer>();
    if (!r) {
        if (!reported_) eng::log().error(where(*this) + ": no MeshRenderer for \"_Offset\"");
        reported_ = true;
        return;
    }
    r->material().setFloat("_Offset", offset);
}

void Cloud::bind(eng::ClassBuilder<Cloud>& c) {
    c.field("offset", &Cloud::offset);
    c.field("scrollSpeed", &Cloud::scrollSpeed);
}
