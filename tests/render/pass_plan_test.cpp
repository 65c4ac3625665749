// The pass plan without GL: what a camera's chain of image effects turns into (the mode, each
// pass's output, reads, scissor and blend), and the CPU mipmap chain of volumes.
#include <gtest/gtest.h>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Bloom.h"
#include "render/Camera.h"
#include "render/PassPlan.h"
#include "render/RenderList.h"
#include "render/RenderScene.h"
#include "render/VolumeMipmaps.h"
#include "assets/Assets.h"

using namespace eng;

namespace {

struct PassPlanTest : ::testing::Test {
    PassPlanTest() {
        assets::setRoot(GAME_ASSET_DIR);
        std::string error;
        shader = Shader::find("shaders/effect_tint.glsl", error);
        for (auto* m : {&tint, &low, &bright, &blur}) *m = std::make_shared<Material>(shader);
    }
    ImagePass pass(bool overlay = false, bool overSky = false) const {
        ImagePass p;
        p.material = tint.get();
        p.overlay = overlay;
        p.overSky = overSky;
        return p;
    }
    // "name:source[slot]" for each read, to compare whole lists at once.
    static std::string readsOf(const PlannedPass& p) {
        std::string s;
        for (const PassRead& r : p.reads) {
            static const char* sources[] = {"picture", "depth", "nothing", "own"};
            s += std::string(r.name) + ":" + sources[int(r.source)];
            if (r.source == PassSource::Own) s += "[" + std::to_string(r.slot) + "]";
            if (r.width > 0) s += "@" + std::to_string(r.width) + "x" + std::to_string(r.height);
            s += " ";
        }
        return s;
    }
    ShaderPtr shader;
    MaterialPtr tint, low, bright, blur;
    PassPlan plan;
};

}  // namespace

TEST_F(PassPlanTest, TheModeFollowsTheChain) {
    struct Case {
        const char* what;
        std::vector<ImagePass> chain;
        bool clears;
        PassPlan::Mode mode;
    };
    const Case cases[] = {
        {"no effect", {}, true, PassPlan::Mode::Direct},
        {"one pass", {pass()}, true, PassPlan::Mode::Chain},
        {"an overlay that may be covered", {pass(true, false)}, true, PassPlan::Mode::Chain},
        {"every overlay over the sky", {pass(true, true), pass(true, true)}, true, PassPlan::Mode::OverSky},
        {"one pass of two not over the sky", {pass(true, true), pass()}, true, PassPlan::Mode::Chain},
        // It starts from what the cameras before it drew, which may lie over the sky.
        {"a camera that does not clear", {pass(true, true)}, false, PassPlan::Mode::Chain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        planPasses(c.chain, c.clears, 640, 360, plan);
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.effects.size(), c.chain.size());
        EXPECT_EQ(plan.width, 640);
        EXPECT_EQ(plan.height, 360);
    }
}

TEST_F(PassPlanTest, APlainPassReadsThePictureAndTheDepthAndWritesTheNext) {
    planPasses({pass(), pass()}, true, 640, 360, plan);
    ASSERT_EQ(plan.effects.size(), 2u);
    for (const PlannedEffect& e : plan.effects) {
        EXPECT_TRUE(e.pictures.empty());
        EXPECT_FALSE(e.copyThrough);
        EXPECT_TRUE(e.drawn);
        EXPECT_EQ(e.pass.output, PassOutput::Next);
        EXPECT_EQ(e.pass.blend, PassBlend::Replace);
        EXPECT_LT(e.pass.scissor.width, 0);  // the whole picture
        EXPECT_EQ(e.pass.width, 640);
        EXPECT_EQ(readsOf(e.pass), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] ");
    }
    EXPECT_EQ(plan.slots, 0);
}

TEST_F(PassPlanTest, AnOverlayWithASmallPassIsCopiedThroughAndDrawnInItsRegion) {
    ImagePass p = pass(true);
    p.lowRes = low.get();
    p.lowResDivisor = 8;
    p.region = PixelRect{100, 50, 300, 500};  // runs past the top of a 640x360 screen
    planPasses({p}, true, 640, 360, plan);
    ASSERT_EQ(plan.effects.size(), 1u);
    const PlannedEffect& e = plan.effects[0];
    EXPECT_TRUE(e.copyThrough);
    EXPECT_TRUE(e.drawn);
    ASSERT_EQ(e.pictures.size(), 1u);
    const PlannedPass& small = e.pictures[0];
    EXPECT_EQ(small.material, low.get());
    EXPECT_EQ(small.output, PassOutput::Own);
    EXPECT_EQ(small.slot, 0);
    EXPECT_EQ(small.width, 80);
    EXPECT_EQ(small.height, 45);
    EXPECT_TRUE(small.clear);  // nothing laid over outside the region
    // The region in the small picture, a texel more on each side for the filtered reads.
    EXPECT_EQ(small.scissor.x, 11);
    EXPECT_EQ(small.scissor.y, 5);
    EXPECT_EQ(small.scissor.x + small.scissor.width, 51);
    EXPECT_EQ(small.scissor.y + small.scissor.height, 45);
    EXPECT_EQ(readsOf(small), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] ");
    EXPECT_EQ(e.pass.blend, PassBlend::Premultiplied);
    EXPECT_FALSE(e.pass.skyDepth);
    EXPECT_EQ(e.pass.scissor.x, 100);
    EXPECT_EQ(e.pass.scissor.y, 50);
    EXPECT_EQ(e.pass.scissor.width, 300);
    EXPECT_EQ(e.pass.scissor.height, 310);  // clipped to the screen
    EXPECT_EQ(readsOf(e.pass), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[0]@80x45 ");
    EXPECT_EQ(plan.slots, 1);

    // An empty region: the picture is still copied through, nothing is drawn.
    p.region = PixelRect{0, 0, 0, 0};
    planPasses({p}, true, 640, 360, plan);
    EXPECT_TRUE(plan.effects[0].copyThrough);
    EXPECT_FALSE(plan.effects[0].drawn);
}

TEST_F(PassPlanTest, OverTheSkyEachEffectKeepsItsPicturesAndReadsNothingDrawn) {
    ImagePass a = pass(true, true), b = pass(true, true);
    a.lowRes = b.lowRes = low.get();
    a.lowResDivisor = 4;
    b.lowResDivisor = 2;
    planPasses({a, b}, true, 640, 360, plan);
    ASSERT_EQ(plan.mode, PassPlan::Mode::OverSky);
    ASSERT_EQ(plan.effects.size(), 2u);
    EXPECT_EQ(plan.slots, 2);  // drawn before the scene, so not shared
    for (size_t i = 0; i < 2; ++i) {
        const PlannedEffect& e = plan.effects[i];
        SCOPED_TRACE(i);
        EXPECT_FALSE(e.copyThrough);
        ASSERT_EQ(e.pictures.size(), 1u);
        EXPECT_EQ(e.pictures[0].slot, int(i));
        EXPECT_EQ(e.pass.output, PassOutput::Screen);
        EXPECT_TRUE(e.pass.skyDepth);
        EXPECT_EQ(e.pass.blend, PassBlend::Premultiplied);
        EXPECT_EQ(readsOf(e.pictures[0]), "_MainTex:nothing@640x360 _CameraDepthTexture:nothing _LowResTex:own[-1] ");
    }
    EXPECT_EQ(readsOf(plan.effects[1].pass),
              "_MainTex:nothing@640x360 _CameraDepthTexture:nothing _LowResTex:own[1]@320x180 ");
}

TEST_F(PassPlanTest, AnEffectsOwnPicturesReadThoseBeforeThemByName) {
    // A bloom's shape: the bright parts small, blurred, then laid over the picture.
    const std::vector<EffectPicture> pictures = {{bright, "_Bright", 4}, {blur, "_Blurred", 4}};
    ImagePass p = pass();
    p.pictures = &pictures;
    planPasses({p, pass()}, true, 640, 360, plan);
    const PlannedEffect& e = plan.effects[0];
    ASSERT_EQ(e.pictures.size(), 2u);
    EXPECT_EQ(e.pictures[0].material, bright.get());
    EXPECT_FALSE(e.pictures[0].clear);  // not an overlay: the whole small picture is drawn
    EXPECT_LT(e.pictures[0].scissor.width, 0);
    EXPECT_EQ(readsOf(e.pictures[0]),
              "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] _Bright:own[-1] _Blurred:own[-1] ");
    EXPECT_EQ(readsOf(e.pictures[1]), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] "
                                      "_Bright:own[0]@160x90 _Blurred:own[-1] ");
    EXPECT_EQ(readsOf(e.pass), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] "
                               "_Bright:own[0]@160x90 _Blurred:own[1]@160x90 ");
    EXPECT_EQ(plan.slots, 2);
    // A picture without a shader is left out.
    const std::vector<EffectPicture> broken = {{std::make_shared<Material>(nullptr), "_Broken", 2}};
    p.pictures = &broken;
    planPasses({p}, true, 640, 360, plan);
    EXPECT_TRUE(plan.effects[0].pictures.empty());
}

TEST(VolumeMipmaps, EachLevelIsTheMeanOfTheTexelsUnderIt) {
    struct Case {
        const char* what;
        int w, h, d;
        TexelFormat format;
        std::vector<std::array<int, 3>> sizes;  // of every level
    };
    const Case cases[] = {
        {"a cube", 4, 4, 4, TexelFormat::Rgba8, {{4, 4, 4}, {2, 2, 2}, {1, 1, 1}}},
        {"flat, odd sides", 5, 3, 1, TexelFormat::Rgba32F, {{5, 3, 1}, {2, 1, 1}, {1, 1, 1}}},
        {"one texel", 1, 1, 1, TexelFormat::Rgba8, {{1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture3D t(c.w, c.h, c.d, c.format);
        // x / (w - 1) in red, so each level's mean is known; alpha 1.
        for (int z = 0; z < c.d; ++z)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    t.setTexel(x, y, z, Vec4(c.w > 1 ? float(x) / float(c.w - 1) : 0.5f, 0.25f, 0, 1));
        const std::vector<VolumeLevel> levels = volumeMipmaps(t);
        ASSERT_EQ(levels.size(), c.sizes.size());
        for (size_t l = 0; l < levels.size(); ++l) {
            EXPECT_EQ(levels[l].width, c.sizes[l][0]);
            EXPECT_EQ(levels[l].height, c.sizes[l][1]);
            EXPECT_EQ(levels[l].depth, c.sizes[l][2]);
            ASSERT_EQ(levels[l].texels.size(), size_t(c.sizes[l][0]) * c.sizes[l][1] * c.sizes[l][2] * 4);
            for (size_t i = 0; i < levels[l].texels.size(); i += 4) {
                EXPECT_NEAR(levels[l].texels[i + 1], 0.25f, 2e-3f);  // a flat channel stays flat
                EXPECT_NEAR(levels[l].texels[i + 3], 1.0f, 1e-6f);
            }
        }
    }
    // The 4-wide cube: level 1's first texel is the mean of x = 0 and 1 (0 and 1/3), and the
    // 5-wide volume's 2-wide level clamps nothing (x 0,1 and 2,3; the fifth column is dropped).
    Texture3D cube(4, 4, 4, TexelFormat::Rgba32F);
    for (int x = 0; x < 4; ++x) cube.setTexel(x, 0, 0, Vec4(float(x), 0, 0, 0));
    const std::vector<VolumeLevel> levels = volumeMipmaps(cube);
    EXPECT_NEAR(levels[1].texels[0], (0.0f + 1.0f) / 8.0f, 1e-6f);  // two of its eight texels set
    EXPECT_NEAR(levels[1].texels[4], (2.0f + 3.0f) / 8.0f, 1e-6f);
    EXPECT_NEAR(levels[2].texels[0], 6.0f / 64.0f, 1e-6f);
    // A column of one texel is read twice (clamped), not past its end.
    Texture3D column(1, 2, 1, TexelFormat::Rgba32F);
    column.setTexel(0, 0, 0, Vec4(2, 0, 0, 0));
    column.setTexel(0, 1, 0, Vec4(4, 0, 0, 0));
    EXPECT_NEAR(volumeMipmaps(column)[1].texels[0], 3.0f, 1e-6f);
}

// The byte chain (for a software GL, which would otherwise compile a program to make them) must
// be the float chain's levels, rounded: same sizes, the first level exact and each later one
// within a step of rounding per level (it filters rounded bytes, the float chain exact means).
TEST(VolumeMipmaps, TheByteChainIsTheFloatChainRounded) {
    struct Case {
        const char* what;
        int w, h, d;
    };
    const Case cases[] = {
        {"a picture, odd sides", 7, 5, 1}, {"a cube", 8, 8, 8}, {"an odd volume", 5, 3, 2},
        {"a column", 1, 6, 1},             {"one texel", 1, 1, 1},
    };
    std::uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture3D t(c.w, c.h, c.d, TexelFormat::Rgba8);
        std::uint8_t* b = t.editBytes();
        for (size_t i = 0; i < t.texelCount() * 4; ++i) b[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        const std::vector<VolumeLevel> exact = volumeMipmaps(t);
        const std::vector<ByteLevel> bytes = byteMipmaps(c.w, c.h, c.d, t.bytes().data());
        ASSERT_EQ(bytes.size() + 1, exact.size());  // level 0 is the caller's own
        for (size_t l = 0; l < bytes.size(); ++l) {
            const VolumeLevel& e = exact[l + 1];
            EXPECT_EQ(bytes[l].width, e.width);
            EXPECT_EQ(bytes[l].height, e.height);
            EXPECT_EQ(bytes[l].depth, e.depth);
            ASSERT_EQ(bytes[l].texels.size(), e.texels.size());
            const float step = l == 0 ? 0.5f + 1e-3f : 0.5f * float(l + 1);
            for (size_t i = 0; i < e.texels.size(); ++i)
                ASSERT_NEAR(float(bytes[l].texels[i]), e.texels[i] * 255.0f, step) << "level " << l + 1 << ", byte " << i;
        }
    }
    // Halves round up: the mean of 0 and 1 is 1, of 0, 0, 0 and 1 is 0.
    const std::uint8_t pair[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(byteMipmaps(2, 1, 1, pair).at(0).texels.at(0), 1);
    const std::uint8_t four[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(byteMipmaps(2, 2, 1, four).at(0).texels.at(0), 0);
}

TEST_F(PassPlanTest, ABloomIsThreePassesOfItsOwnDeclaring) {
    World world;
    RenderScene scene{world};
    SceneObject* o = world.createObject("Camera");
    o->addComponent<Camera>();
    auto* bloom = o->addComponent<Bloom>();
    bloom->threshold = 0.6f;
    bloom->intensity = 1.5f;
    RenderListBuilder builder;
    RenderList list;
    builder.build(scene, 640, 360, list);
    const PassPlan& p = list.cameras.at(0).plan;
    ASSERT_EQ(p.mode, PassPlan::Mode::Chain);
    ASSERT_EQ(p.effects.size(), 1u);
    const PlannedEffect& e = p.effects[0];
    ASSERT_EQ(e.pictures.size(), 2u);
    EXPECT_EQ(e.pictures[0].material->shader()->name(), "shaders/effect_bloom_bright.glsl");
    EXPECT_EQ(e.pictures[1].material->shader()->name(), "shaders/effect_bloom_blur.glsl");
    EXPECT_EQ(e.pass.material->shader()->name(), "shaders/effect_bloom.glsl");
    EXPECT_EQ(readsOf(e.pictures[1]), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] "
                                      "_BloomBright:own[0]@160x90 _BloomTex:own[-1] ");
    EXPECT_EQ(readsOf(e.pass), "_MainTex:picture@640x360 _CameraDepthTexture:depth _LowResTex:own[-1] "
                               "_BloomBright:own[0]@160x90 _BloomTex:own[1]@160x90 ");
    // Its values reach the materials while the list is made.
    EXPECT_FLOAT_EQ(std::get<float>(e.pictures[0].material->properties().at("_Threshold")), 0.6f);
    EXPECT_FLOAT_EQ(std::get<float>(e.pass.material->properties().at("_Intensity")), 1.5f);
    world.destroyNow(o);
}
