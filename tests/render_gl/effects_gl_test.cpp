// Visual effects on a real GL context, GL 3.3 core and GLES 3.0: from a known camera the clouds
// show in the sky above the horizon, not below it, not over what stands in front of them, and
// not at all when the sky is clear, and the same laid over a copy or into the picture itself;
// vertices changed on the CPU show in the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/Clouds.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Camera.h"
#include "render/FrameCapture.h"
#include "render/ImageEffect.h"
#include "render/MeshRenderer.h"
#include "render/RenderScene.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"
#include "SmallWindow.h"

using namespace eng;

namespace {

struct CloudPixels : SmallWindow {
    SceneObject* box(const std::string& name, Vec3 at, Vec3 size, Vec4 colour) {
        SceneObject* o = world->createObject(name);
        o->setPosition(at);
        o->setLocalScale(size);
        o->addComponent<MeshHolder>()->setMesh(primitives::box());
        auto* r = o->addComponent<MeshRenderer>();
        r->shader = "shaders/unlit.glsl";
        r->color = colour;
        r->setMaterials({});
        r->onCreate();
        r->material().setColor("_Color", colour);
        return o;
    }
    // Mean colour of a band of rows [y0, y1) of the picture (rows from the top).
    Vec4 band(int y0, int y1, int x0 = 0, int x1 = -1) {
        if (x1 < 0) x1 = w;
        Vec4 sum(0.0f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = &px[(size_t(y) * w + x) * 4];
                sum += Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
            }
        return sum / float((y1 - y0) * (x1 - x0));
    }
    // A fresh window; an eye 2 units up looking along +Z (tilted by `pitch`) over a red floor
    // (the lower half of the picture), the clear colour blue, a green post in the sky's part
    // of the picture nearer than any cloud, and clouds from 20 to 80 units up.
    ProteanCloudEffect* cloudyScene(bool gles, float pitch, float coverage) {
        close();
        open(gles);
        SceneObject* eye = world->createObject("Camera");
        eye->setPosition(Vec3(0, 2, 0));
        eye->setEuler(Vec3(pitch, 0, 0));
        auto* cam = eye->addComponent<Camera>();
        cam->isMain = true;
        cam->clearColor = Vec4(0, 0, 1, 1);
        cam->farClip = 400.0f;
        box("Floor", Vec3(0, -0.5f, 150), Vec3(400, 1, 300), Vec4(1, 0, 0, 1));
        box("Post", Vec3(0, 6, 12), Vec3(2, 6, 1), Vec4(0, 1, 0, 1));
        auto* clouds = eye->addComponent<ProteanCloudEffect>();
        clouds->cloudBottom = 20.0f;
        clouds->cloudTop = 80.0f;
        clouds->coverage = coverage;
        clouds->wind = Vec3(0.0f);
        return clouds;
    }
};

TEST_F(CloudPixels, CloudsShowAboveTheHorizonBehindWhatStandsInFrontAndNotInAClearSky) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        ProteanCloudEffect* clouds = cloudyScene(gles, 0.0f, 1.0f);  // overcast
        SceneObject* eye = clouds->object();
        ASSERT_TRUE(clouds->material() && clouds->lowResMaterial());
        frame();
        frame();
        if (const char* dump = std::getenv("CLOUD_TEST_DUMP")) renderer->requestScreenshot(dump), frame();
        // The top rows: white-grey cloud over the blue (red and green come up from 0).
        const Vec4 top = band(0, 20, 0, 100);
        EXPECT_GT(top.r, 0.35f) << top.r << " " << top.g << " " << top.b;
        EXPECT_GT(top.g, 0.35f);
        // Below the horizon the floor is as it was; the post in front of the clouds too.
        const Vec4 floor = band(h - 30, h);
        EXPECT_NEAR(floor.r, 1.0f, 0.02f);
        EXPECT_NEAR(floor.g, 0.0f, 0.02f);
        const Vec4 post = band(h / 2 - 40, h / 2 - 30, w / 2 - 3, w / 2 + 3);
        EXPECT_NEAR(post.g, 1.0f, 0.02f);
        EXPECT_NEAR(post.r, 0.0f, 0.02f);

        // A clear sky: the picture as the camera drew it.
        clouds->coverage = 0.0f;
        clouds->onStart();
        frame();
        const Vec4 clear = band(0, 20, 0, 100);
        EXPECT_NEAR(clear.r, 0.0f, 0.02f);
        EXPECT_NEAR(clear.b, 1.0f, 0.02f);

        // Looking straight down from above the layer, the layer lies between the eye and the
        // floor: the red floor is veiled in white.
        clouds->coverage = 1.0f;
        clouds->onStart();
        eye->setPosition(Vec3(0, 120, 0));
        eye->setEuler(Vec3(90, 0, 0));
        frame();
        const Vec4 veiled = band(h / 2 - 10, h / 2 + 10, w / 2 - 10, w / 2 + 10);
        EXPECT_GT(veiled.g, 0.3f) << "the floor seen through the clouds";
    }
}

TEST_F(CloudPixels, CloudsOverTheEmptySkyMatchCloudsOverACopyOfThePicture) {
    // Drawn below the layer, the clouds go straight over the screen's empty sky; once a pole
    // reaches into the layer, over an off-screen copy of the picture. Away from the pole the
    // two pictures agree.
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        cloudyScene(gles, -10.0f, 0.8f);  // a little up: more sky
        SceneObject* pole = box("Pole", Vec3(14, 30, 20), Vec3(0.5f, 60, 0.5f), Vec4(1, 1, 0, 1));
        pole->setActive(false);
        frame();
        frame();
        const std::vector<std::uint8_t> overSky = px;
        pole->setActive(true);
        frame();
        const std::vector<std::uint8_t> overCopy = px;
        // The pole stands right of three quarters of the width; compare the rest.
        double diff = 0.0, sky = 0.0;
        int n = 0, skyN = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3 / 4; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * w + x) * 4 + c;
                    const double d = std::abs(int(overSky[i]) - int(overCopy[i])) / 255.0;
                    diff += d;
                    ++n;
                    if (y < h / 4) sky += d, ++skyN;
                }
        EXPECT_LT(diff / n, 0.01) << "the whole picture";
        EXPECT_LT(sky / skyN, 0.01) << "the sky";
        // And there are clouds to compare: the sky is not the clear colour.
        px = overSky;
        EXPECT_GT(band(0, h / 4, 0, w * 3 / 4).r, 0.2f);

        // With a pass after them the clouds are laid into the picture itself, not over a copy:
        // through a plain pass (times white) the picture is the same, pole and all.
        auto* pass = world->find("Camera")->addComponent<ImageEffect>();
        pass->shader = "shaders/effect_tint.glsl";
        pass->onCreate();
        ASSERT_TRUE(pass->material());
        pass->material()->setColor("_Color", Vec4(1.0f));
        frame();
        double chained = 0.0;
        for (size_t i = 0; i < px.size(); ++i)
            if (i % 4 != 3) chained += std::abs(int(px[i]) - int(overCopy[i])) / 255.0;
        EXPECT_LT(chained / double(w * h * 3), 0.005) << "the clouds with a pass after them";
    }
}

TEST_F(CloudPixels, VerticesChangedOnTheCpuAreDrawnInTheSameFrame) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        close();
        open(gles);
        auto* cam = world->createObject("Camera")->addComponent<Camera>();
        cam->clearColor = Vec4(0, 0, 1, 1);
        SceneObject* q = box("Quad", Vec3(0, 0, 3), Vec3(1), Vec4(1, 0, 0, 1));
        eng::MeshPtr mesh = primitives::quad();
        q->getComponent<MeshHolder>()->setMesh(mesh);
        frame();
        EXPECT_NEAR(band(h / 2 - 2, h / 2 + 2, w / 2 - 2, w / 2 + 2).r, 1.0f, 0.02f);
        // Each frame the quad moves a little, as a reshaped mesh does: what the frame shows is
        // where its vertices are in that frame.
        const std::uint64_t rewrites = renderStats().vertexRewrites;
        const float xs[] = {1.0f, 2.0f, -2.0f, 0.0f};
        for (float x : xs) {
            SCOPED_TRACE(x);
            mesh->positions = primitives::quad()->positions;
            for (Vec3& p : mesh->positions) p.x += x;
            mesh->markChanged();
            frame();
            // Screen x of the quad's centre: the camera spans tan(30 deg) * aspect * 3 units each side.
            const int cx = int((0.5f + x / (2.0f * 3.0f * 0.57735f * float(w) / float(h))) * float(w));
            EXPECT_NEAR(band(h / 2 - 2, h / 2 + 2, cx - 2, cx + 2).r, 1.0f, 0.02f) << "at " << cx;
            const int away = cx > w / 2 ? cx - w / 4 : cx + w / 4;
            EXPECT_NEAR(band(h / 2 - 2, h / 2 + 2, away - 2, away + 2).b, 1.0f, 0.02f);
        }
        EXPECT_EQ(renderStats().vertexRewrites - rewrites, 4u);  // rewritten in place, not remade
    }
}

}  // namespace
