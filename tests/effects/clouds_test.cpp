// The sky's volumes and settings: the slice rule of the picture cube, the cloud noise, the
// corner rays the cloud effect hands its material, the volume settings and the scrolling sky.
#include "effects_fixture.h"

#include <glm/gtc/matrix_access.hpp>

#include "effects/Clouds.h"
#include "effects/Volumes.h"
#include "render/MeshRenderer.h"

using eng::Vec3;
using eng::Vec4;

namespace {

using CloudsTest = EffectsFixture;

TEST(SlicePicks, With128SlicesEverySixthFromSliceFiveIsARandomPickAndTheCounterEndsAtTwo) {
    eng::Random random(99), replay(99);
    int counter = 0;
    const std::vector<int> picks = effects::slicePicks(128, counter, random);
    ASSERT_EQ(picks.size(), 128u);
    int drawn = 0;
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        if (i % 6 == 5) {
            // The same draw as a fresh source with the same seed, in slice order.
            EXPECT_EQ(picks[size_t(i)], replay.range(0, 5));
            ++drawn;
        } else {
            EXPECT_EQ(picks[size_t(i)], 0);
        }
    }
    EXPECT_EQ(drawn, 21);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(random.value(), replay.value());  // exactly 21 draws were taken
    // The counter carries over: from 2, the next pick is at slice 3.
    const std::vector<int> next = effects::slicePicks(4, counter, random);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(next[3], replay.range(0, 5));
}

TEST(FillSlices, EachXSliceIsItsSourceWithColumnsAlongZAndRowsAlongY) {
    const int n = 8;
    // Source s's texel at column k, row y: (s, k, y, 255).
    std::vector<std::vector<std::uint32_t>> sources(5, std::vector<std::uint32_t>(size_t(n) * n));
    for (std::uint32_t s = 0; s < 5; ++s)
        for (int y = 0; y < n; ++y)
            for (int k = 0; k < n; ++k) sources[s][size_t(y) * n + size_t(k)] = s | std::uint32_t(k) << 8 | std::uint32_t(y) << 16 | 255u << 24;
    const std::vector<int> picks = {0, 0, 3, 0, 4, 1, 0, 2};
    eng::Texture3D volume(n, n, n, eng::TexelFormat::Rgba8);
    std::string error;
    ASSERT_TRUE(effects::fillSlices(volume, {&sources[0], &sources[1], &sources[2], &sources[3], &sources[4]}, picks, error))
        << error;
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < n; ++y)
            for (int k = 0; k < n; ++k) {
                const Vec4 t = volume.texel(i, y, k) * 255.0f;
                ASSERT_EQ(Vec4(glm::round(t)), Vec4(float(picks[size_t(i)]), float(k), float(y), 255.0f))
                    << "texel " << i << ", " << y << ", " << k;
            }
    // Sizes that disagree build nothing and say which source.
    std::vector<std::uint32_t> small(size_t(4) * 4);
    EXPECT_FALSE(effects::fillSlices(volume, {&sources[0], &small, &sources[2], &sources[3], &sources[4]}, picks, error));
    EXPECT_NE(error.find("source 1 holds 16 texels, not 8x8"), std::string::npos) << error;
}

TEST_F(CloudsTest, Texture3DexBuildsTheCubeFromItsPicturesOnceAtStart) {
    auto* t = object("Crystal")->addComponent<Texture3Dex>();
    t->t2d = "textures/volume/slice0.png";
    t->t2d1 = "textures/volume/slice1.png";
    t->t2d2 = "textures/volume/slice2.png";
    t->t2d3 = "textures/volume/slice3.png";
    t->t2d4 = "textures/volume/slice4.png";
    frames(1);
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->texture->width(), 128);
    EXPECT_EQ(t->texture->depth(), 128);
    EXPECT_EQ(t->xxx, 2);
    EXPECT_EQ(t->cl.size(), 128u * 128u);
    // Texel (0, 10, 20) is source 0's texel at column 20, row 10 (rows counted from the bottom).
    eng::TexturePtr src = eng::textures::byPath(t->t2d);
    const Vec4 want = src->pixel(20, 127 - 10);
    const Vec4 got = t->texture->texel(0, 10, 20);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << "channel " << c;
    // Slices that did not pick at random are all source 0.
    EXPECT_EQ(t->texture->texel(1, 33, 77), t->texture->texel(0, 33, 77));
    const eng::Texture3DPtr built = t->texture;
    frames(2);
    EXPECT_EQ(t->texture, built);
    EXPECT_EQ(t->texture3D(), built);
}

TEST_F(CloudsTest, APictureOfTheWrongSizeBuildsNoVolumeAndIsReportedOnce) {
    struct Case {
        const char* what;
        int size;
        std::string second;
        std::string message;
    } cases[] = {
        {"cube larger than the pictures", 64, "textures/volume/slice1.png", "is 128x128, the volume needs 64x64"},
        {"unreadable picture", 128, "textures/volume/none.png", "t2d1 \"textures/volume/none.png\" cannot be read"},
        {"no size", 0, "textures/volume/slice1.png", "sizeTexture3d is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture->clear();
        auto* t = object(std::string("Crystal ") + c.what)->addComponent<Texture3Dex>();
        t->sizeTexture3d = c.size;
        t->t2d = t->t2d2 = t->t2d3 = t->t2d4 = "textures/volume/slice0.png";
        t->t2d1 = c.second;
        frames(3);
        EXPECT_EQ(t->texture3D(), nullptr);
        EXPECT_EQ(logged(c.message), 1);
        EXPECT_EQ(logged("Texture3Dex on \"/Crystal " + std::string(c.what) + "\""), 1);
    }
}

TEST(GenerateNoise, MakesATilingCubeOfCloudNoiseAndRefusesANonPositiveSizeOnce) {
    const eng::Texture3DPtr a = effects::cloudNoise(32, 7u), b = effects::cloudNoise(32, 7u);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 32);
    EXPECT_EQ(a->depth(), 32);
    EXPECT_EQ(a->bytes(), b->bytes());  // the same seed, the same volume
    // Values spread over the range, and the cube continues across its faces: neighbours over
    // the seam differ no more than neighbours inside.
    float lo = 1, hi = 0, seam = 0, inside = 0;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                lo = std::min(lo, a->texel(x, y, z).r);
                hi = std::max(hi, a->texel(x, y, z).r);
            }
            seam = std::max(seam, std::abs(a->texel(31, y, z).r - a->texel(0, y, z).r));
            inside = std::max(inside, std::abs(a->texel(15, y, z).r - a->texel(16, y, z).r));
        }
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    EXPECT_LE(seam, inside * 1.5f + 0.02f);
    EXPECT_EQ(a->texel(3, 4, 5).a, 1.0f);
}

TEST_F(CloudsTest, YunGeneratorFillsItsTextureAndReportsABadSizeOnce) {
    auto* g = object("Noise")->addComponent<yunGenerator>();
    g->size = 16;
    g->GenerateNoise();
    ASSERT_TRUE(g->tex);
    EXPECT_EQ(g->tex->height(), 16);
    g->size = -4;
    g->GenerateNoise();
    g->GenerateNoise();
    EXPECT_EQ(g->tex->height(), 16);  // the last good one stays
    EXPECT_EQ(logged("size -4 makes no volume"), 1);
}

TEST(FrustumCornerRays, NinetyDegreesSquareGivesUnitCornersInCameraAxes) {
    struct Case {
        const char* what;
        Vec3 forward, up, right;
    } cases[] = {
        {"axes of the world", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"turned a quarter about y", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (float nearClip : {0.3f, 2.0f}) {
            const eng::Mat4 m = effects::frustumCornerRays(90.0f, nearClip, 1.0f, c.forward, c.up, c.right);
            const Vec3 want[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};  // (right, up, forward)
            for (int r = 0; r < 4; ++r) {
                const Vec4 row = glm::row(m, r);
                const Vec3 inCamera(glm::dot(Vec3(row), c.right), glm::dot(Vec3(row), c.up), glm::dot(Vec3(row), c.forward));
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(inCamera[k], want[r][k], 1e-5f) << "row " << r << " axis " << k;
                EXPECT_EQ(row.w, 0.0f);
            }
        }
    }
    // A near plane of 0 is taken as the camera takes it: no NaN.
    const eng::Mat4 m = effects::frustumCornerRays(60.0f, 0.0f, 1.5f, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(glm::any(glm::isnan(glm::row(m, r))));
}

TEST(CloudRegion, CoversThePixelsWhoseRaysHeadTowardsTheLayer) {
    // A 90-degree square view 200x100 pixels (the rays span -1..1 up and sideways), the layer
    // between 50 and 100.
    const float sin60 = 0.8660254f;
    struct Case {
        const char* what;
        float eyeHeight;
        Vec3 forward, up;
        eng::PixelRect want;
    } cases[] = {
        {"level from below: the upper half", 2.0f, {0, 0, 1}, {0, 1, 0}, {0, 49, 200, 51}},
        {"level from above: the lower half", 150.0f, {0, 0, 1}, {0, 1, 0}, {0, 0, 200, 51}},
        {"inside the layer: the whole screen", 70.0f, {0, 0, 1}, {0, 1, 0}, {0, 0, -1, -1}},
        {"straight down from below: none", 2.0f, {0, -1, 0}, {0, 0, 1}, {0, 0, 0, 0}},
        {"straight up from below: all", 2.0f, {0, 1, 0}, {0, 0, -1}, {0, 0, 200, 100}},
        // Tilted 60 degrees down: the top edge's rays fall 15 degrees, none climbs.
        {"60 degrees down from below: none", 2.0f, {0, -sin60, 0.5f}, {0, 0.5f, sin60}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 right = glm::cross(c.up, c.forward);
        const eng::Mat4 rays = effects::frustumCornerRays(90.0f, 0.3f, 2.0f, c.forward, c.up, right);
        const eng::PixelRect r = effects::cloudRegion(rays, c.eyeHeight, 50.0f, 100.0f, 200, 100);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
    // Rolled a quarter turn: the sky is the right half of the screen (x grows along `right`).
    const eng::Mat4 rolled = effects::frustumCornerRays(90.0f, 0.3f, 2.0f, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    const eng::PixelRect r = effects::cloudRegion(rolled, 2.0f, 50.0f, 100.0f, 200, 100);
    EXPECT_EQ(r.x, 99);
    EXPECT_EQ(r.width, 101);
    EXPECT_EQ(r.height, 100);
}

TEST_F(CloudsTest, TheCloudEffectPutsTheCameraRaysOnBothMaterialsBeforeTheCameraDraws) {
    eng::Camera* cam = mainCamera(Vec3(0, 2, 0));
    cam->fieldOfView = 90.0f;
    cam->aspect = 1.0f;
    auto* e = cam->object()->addComponent<ProteanCloudEffect>();
    ASSERT_TRUE(e->material());
    ASSERT_TRUE(e->lowResMaterial());
    frames(1);
    EXPECT_EQ(e->myCamera.get(), cam);
    cam->object()->setEuler(Vec3(0, 90, 0));
    e->prepare(*cam, 1280, 720);  // what the render list does once a frame
    const eng::Mat4 want = effects::frustumCornerRays(90.0f, cam->nearClip, 1.0f, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1));
    for (const eng::MaterialPtr& m : {e->material(), e->lowResMaterial()}) {
        const eng::Mat4 got = m->getMatrix("_FrustumCornorsRay");
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(glm::row(got, r)[k], glm::row(want, r)[k], 1e-5f);
        EXPECT_TRUE(m->getTexture("_NoiseTex") == nullptr);  // a volume, not a picture
        EXPECT_TRUE(m->has("_NoiseTex"));
        EXPECT_EQ(m->getInt("_SamplingQuality"), e->samplingQuality);
    }
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(glm::row(e->frustumCorners, r)[k], glm::row(want, r)[k], 1e-5f);
}

TEST_F(CloudsTest, VolumeSettingsGoOnTheRenderersOwnCopyOrOnTheSharedMaterial) {
    eng::SceneObject* o = object("Crystal");
    o->addComponent<eng::MeshHolder>()->primitive = "Box";
    auto* r = o->addComponent<eng::MeshRenderer>();
    r->shader = "shaders/volume.glsl";
    auto* g = o->addComponent<yunGenerator>();
    g->size = 8;
    // The shader's shared material lives as long as the process: what an earlier test left on
    // it must stay as it was.
    std::string error;
    const eng::MaterialPtr shared = eng::Material::shared("shaders/volume.glsl", error);
    ASSERT_TRUE(shared) << error;
    const bool hadDensity = shared->has("_Density");
    const float density = hadDensity ? shared->getFloat("_Density") : 0.0f;
    auto* a = o->addComponent<atest>();
    a->mr = r;
    a->t3d = o;
    frames(1);
    EXPECT_EQ(r->material().getInt("_SamplingQuality"), 64);
    EXPECT_EQ(r->material().getFloat("_Density"), 1.0f);
    EXPECT_TRUE(r->material().has("_MainTex"));
    EXPECT_FALSE(r->sharedMaterial() == nullptr);
    EXPECT_EQ(shared->has("_Density"), hadDensity);  // the shared one is untouched by atest
    if (hadDensity) {
        EXPECT_EQ(shared->getFloat("_Density"), density);
    }

    auto* p = object("Shared")->addComponent<ptt>();
    p->mt.path = "shaders/volume.glsl";
    p->t3d = o;
    p->density = 0.5f;
    p->saamplingqua = 12;
    frames(1);
    EXPECT_EQ(shared->getInt("_SamplingQuality"), 12);
    EXPECT_EQ(shared->getFloat("_Density"), 0.5f);
    EXPECT_TRUE(shared->has("_MainTex"));

    // No renderer, or an object without a volume: said once, nothing else changes.
    auto* lost = object("Lost")->addComponent<atest>();
    lost->t3d = o;
    frames(2);
    EXPECT_EQ(logged("atest on \"/Lost\": no renderer"), 1);
}

TEST_F(CloudsTest, TheSkyFollowsTheMainCameraAndScrollsSixHundredthsAMinute) {
    eng::Camera* cam = mainCamera(Vec3(3, 4, 5));
    eng::SceneObject* sky = object("Sky");
    sky->addComponent<eng::MeshHolder>()->primitive = "SkyDome";
    auto* r = sky->addComponent<eng::MeshRenderer>();
    r->shader = "shaders/sky.glsl";
    auto* c = sky->addComponent<Cloud>();
    frames(3600);  // a minute at 60 frames a second
    EXPECT_NEAR(c->offset, 0.06f, 1e-4f);
    EXPECT_NEAR(r->material().getFloat("_Offset"), c->offset, 1e-7f);
    cam->object()->setPosition(Vec3(-7, 1, 2));
    frames(1);
    EXPECT_EQ(sky->position(), Vec3(-7, 1, 2));
    // The dome is seen from inside: its normals point at its centre.
    const eng::MeshPtr dome = eng::primitives::skyDome();
    for (size_t i = 0; i < dome->positions.size(); i += 37) EXPECT_LT(glm::dot(dome->normals[i], dome->positions[i]), 0.0f);
}

}  // namespace
