// The bloom on a real GL context, GL 3.3 core and GLES 3.0: a bright square glows past its edges
// into the dark round it, a dim one does not, and what lies far from both stays as drawn; at the
// game camera's threshold only what gives off light glows, not a white surface in full sun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Bloom.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"
#include "SmallWindow.h"

using namespace eng;

namespace {

struct BloomPixels : SmallWindow {
    // A flat box 1.5 units across facing the camera, 10 units in front of it and 4 to the left
    // (x -4) or the right (x 4), drawn with `shader`.
    MeshRenderer* square(const std::string& name, float x, Vec4 colour,
                         const std::string& shader = "shaders/unlit.glsl") {
        return box(name, Vec3(x, 0, 10), Vec3(1.5f, 1.5f, 0.1f), shader, colour);
    }
    // A bloom on the camera `eye`, at `threshold` with `intensity`.
    Bloom* bloomOn(SceneObject* eye, float threshold, float intensity) {
        auto* bloom = eye->addComponent<Bloom>();
        bloom->threshold = threshold;
        bloom->intensity = intensity;
        return bloom;
    }
    // The largest channel's mean over the rectangle [x0, x1) x [y0, y1), rows from the top.
    float brightest(int x0, int y0, int x1, int y1) const {
        float sum[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k) sum[k] += px[(size_t(y) * w + x) * 4 + size_t(k)] / 255.0f;
        return std::max({sum[0], sum[1], sum[2]}) / float((x1 - x0) * (y1 - y0));
    }
    // Mean brightness (of red, green and blue) of the rectangle [x0, x1) x [y0, y1), rows from the top.
    float mean(int x0, int y0, int x1, int y1) const {
        float sum = 0.0f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = &px[(size_t(y) * w + x) * 4];
                sum += (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
            }
        return sum / float((x1 - x0) * (y1 - y0));
    }
};

}  // namespace

TEST_F(BloomPixels, ABrightSquareGlowsIntoTheDarkAndADimOneDoesNot) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        SceneObject* eye = camera();
        // 10 units away the picture is about 11.5 units high: a square of 1.5 is ~23 pixels.
        square("Bright", -4, Vec4(1, 1, 1, 1));
        square("Dim", 4, Vec4(0.4f, 0.4f, 0.4f, 1));
        frame();
        const int cy = h / 2, left = w / 2 - 56, right = w / 2 + 56;  // the squares' centres
        const float brightInside = mean(left - 4, cy - 4, left + 4, cy + 4);
        const float beside = mean(left + 16, cy - 3, left + 20, cy + 3);  // a few pixels past its edge
        const float dimBeside = mean(right + 16, cy - 3, right + 20, cy + 3);
        ASSERT_NEAR(brightInside, 1.0f, 0.02f);
        ASSERT_LT(beside, 0.01f);  // black round it without the bloom

        auto* bloom = bloomOn(eye, 0.6f, 1.0f);
        ASSERT_TRUE(bloom->material()) << "the bloom's shaders did not load";
        frame();
        EXPECT_NEAR(mean(left - 4, cy - 4, left + 4, cy + 4), 1.0f, 0.02f);
        if (const char* dump = std::getenv("BLOOM_DUMP")) renderer->requestScreenshot(std::string(dump) + (gles ? "-es.png" : ".png")), frame();
        EXPECT_GT(mean(left + 16, cy - 3, left + 20, cy + 3), beside + 0.04f) << "no glow past the bright edge";
        EXPECT_NEAR(mean(right + 16, cy - 3, right + 20, cy + 3), dimBeside, 0.01f) << "the dim square glows";
        EXPECT_NEAR(mean(right - 4, cy - 4, right + 4, cy + 4), 0.4f, 0.03f);  // below the threshold: as drawn
        EXPECT_LT(mean(0, 0, 20, 20), 0.01f);                                // far from both: still black

        // No intensity: the picture as drawn.
        bloom->intensity = 0.0f;
        frame();
        EXPECT_LT(mean(left + 16, cy - 3, left + 20, cy + 3), 0.01f);
    }
}

TEST_F(BloomPixels, WithColourfulSetAColouredSquareGlowsAndAWhiteOneAsBrightDoesNot) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        SceneObject* eye = camera();
        // Both at full brightness: a pale figure in a strong light, and a bullet's orange light.
        square("White", -4, Vec4(1, 1, 1, 1));
        square("Orange", 4, Vec4(1, 0.45f, 0.1f, 1));
        auto* bloom = bloomOn(eye, 0.6f, 1.0f);
        bloom->colourful = 0.35f;
        ASSERT_TRUE(bloom->material()) << "the bloom's shaders did not load";
        frame();
        const int cy = h / 2, left = w / 2 - 56, right = w / 2 + 56;
        EXPECT_LT(mean(left + 16, cy - 3, left + 20, cy + 3), 0.01f) << "the white square glows";
        EXPECT_GT(mean(right + 16, cy - 3, right + 20, cy + 3), 0.02f) << "the orange square does not glow";
        EXPECT_NEAR(mean(left - 4, cy - 4, left + 4, cy + 4), 1.0f, 0.02f);  // both drawn as they are
        // 0: every bright pixel glows again, the white one too.
        bloom->colourful = 0.0f;
        frame();
        EXPECT_GT(mean(left + 16, cy - 3, left + 20, cy + 3), 0.04f);
    }
}

TEST_F(BloomPixels, AtTheGameCamerasThresholdOnlyWhatGivesOffLightGlows) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        SceneObject* eye = camera();
        // The sun shines straight onto both boxes' fronts, at the stages' brightest.
        SceneObject* s = world->createObject("Sun");
        auto* sun = s->addComponent<Light>();
        sun->color = Vec4(1, 1, 1, 1);
        sun->ambient = Vec4(0.42f, 0.42f, 0.42f, 1);
        square("White", -4, Vec4(1, 1, 1, 1), "shaders/lit.glsl");
        square("Lantern", 4, Vec4(0.4f, 0.2f, 0.1f, 1), "shaders/emissive.glsl")
            ->material()
            .setColor("_EmissionColor", Vec4(1.0f, 0.6f, 0.2f, 1));
        frame();
        // 10 units away the picture is about 11.5 units high: the boxes' centres are 62 pixels
        // either side of the middle, their edges 12 pixels from their centres.
        const int cy = h / 2, left = w / 2 - 62, right = w / 2 + 62;
        const auto beside = [&](int x) { return brightest(x + 20, cy - 3, x + 24, cy + 3); };
        const float white = brightest(left - 4, cy - 4, left + 4, cy + 4);
        const float whiteBeside = beside(left), lanternBeside = beside(right);
        ASSERT_GT(white, 0.75f) << "the white box is not in full light";
        ASSERT_LT(whiteBeside, 0.01f);
        ASSERT_LT(lanternBeside, 0.01f);

        auto* bloom = bloomOn(eye, 0.9f, 1.1f);  // as templates/GameCamera.json sets it
        bloom->colourful = 0.5f;
        frame();
        EXPECT_GT(beside(right), lanternBeside + 0.04f) << "the lantern does not glow";
        EXPECT_NEAR(beside(left), whiteBeside, 0.01f) << "the sunlit white glows";
        EXPECT_NEAR(brightest(left - 4, cy - 4, left + 4, cy + 4), white, 0.01f);
    }
}
