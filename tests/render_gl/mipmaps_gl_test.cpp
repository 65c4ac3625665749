// Mipmaps on a real GL context, GL 3.3 core and GLES 3.0: a picture of one-texel red and blue
// checks drawn a quarter of its size reads as their mean, whether the GL made its mipmaps or
// they were made on the CPU (as for a software GL), and both ways give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "SmallWindow.h"

using namespace eng;

namespace {

struct MipmapPixels : SmallWindow {
    // The 64-texel checks on an unlit square about 16 pixels wide, in the middle of the picture.
    void drawChecks() {
        SceneObject* eye = world->createObject("Camera");
        eye->addComponent<Camera>()->clearColor = Vec4(0, 0, 0, 1);
        auto checks = std::make_shared<Texture2D>(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) checks->setPixel(x, y, (x + y) % 2 ? Vec4(1, 0, 0, 1) : Vec4(0, 0, 1, 1));
        SceneObject* o = world->createObject("Checks");
        o->setPosition(Vec3(0, 0, 10));
        o->setLocalScale(Vec3(1.0f, 1.0f, 0.05f));
        o->addComponent<MeshHolder>()->setMesh(primitives::box());
        auto* r = o->addComponent<MeshRenderer>();
        r->shader = "shaders/unlit.glsl";
        r->setMaterials({});
        r->onCreate();
        r->material().setTexture("_MainTex", checks);
        frame();
    }
    // The 6 x 6 pixels in the middle.
    std::vector<std::uint8_t> middle() const {
        std::vector<std::uint8_t> out;
        for (int y = h / 2 - 3; y < h / 2 + 3; ++y)
            for (int x = w / 2 - 3; x < w / 2 + 3; ++x)
                out.insert(out.end(), &px[(size_t(y) * w + x) * 4], &px[(size_t(y) * w + x) * 4] + 3);
        return out;
    }
};

}  // namespace

TEST_F(MipmapPixels, AShrunkPictureReadsAsItsMeanWhoeverMadeItsMipmaps) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        std::vector<std::uint8_t> byGl, byCpu;
        for (int cpu : {0, 1}) {
            SCOPED_TRACE(cpu ? "made on the CPU" : "made by the GL");
            cpuMipmaps = cpu;
            open(gles);
            if (HasFatalFailure()) return;
            drawChecks();
            (cpu ? byCpu : byGl) = middle();
            // Without mipmaps (or with a level missing) each pixel is one check: red or blue.
            for (size_t i = 0; i < middle().size(); i += 3) {
                EXPECT_NEAR(middle()[i], 128, 20) << "pixel " << i / 3 << " is not the checks' mean";
                EXPECT_LT(middle()[i + 1], 10);
                EXPECT_NEAR(middle()[i + 2], 128, 20) << "pixel " << i / 3 << " is not the checks' mean";
            }
        }
        ASSERT_EQ(byGl.size(), byCpu.size());
        int worst = 0;
        for (size_t i = 0; i < byGl.size(); ++i) worst = std::max(worst, std::abs(int(byGl[i]) - int(byCpu[i])));
        EXPECT_LE(worst, 3) << "the CPU's mipmaps differ from the GL's by " << worst << " in a channel";
    }
}
