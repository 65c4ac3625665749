// The sun on a real GL context, GL 3.3 core and GLES 3.0: a prop and a skinned figure standing
// on the ground cast shadows beside them when the scene's sun casts shadows, and none without a
// sun or with its shadows off; the ground away from them is lit the same either way.
#include <gtest/gtest.h>

#include "core/SceneObject.h"
#include "core/World.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/Renderer.h"
#include "SkinnedBar.h"
#include "SmallWindow.h"

using namespace eng;

namespace {

struct ShadowPixels : SmallWindow {
    Camera* cam = nullptr;
    Light* sun = nullptr;

    // The ground, a capsule standing on it on the left and a skinned bar on the right, seen from
    // in front and above; the sun shines down at 45 degrees towards +X, so each shadow lies on
    // the ground to the right of what casts it.
    void stage() {
        SceneObject* eye = world->createObject("Camera");
        eye->setPosition(Vec3(0, 7, -9));
        eye->setEuler(Vec3(35, 0, 0));
        cam = eye->addComponent<Camera>();
        cam->clearColor = Vec4(0, 0, 0, 1);
        SceneObject* s = world->createObject("Sun");
        s->setEuler(Vec3(45, 90, 0));
        sun = s->addComponent<Light>();
        std::string error;
        auto grey = std::make_shared<Material>(*Material::shared("shaders/lit.glsl", error));
        grey->setColor("_Color", Vec4(0.7f, 0.7f, 0.7f, 1));
        SceneObject* ground = world->createObject("Ground");
        ground->setPosition(Vec3(0, -0.1f, 0));
        ground->setLocalScale(Vec3(20, 0.2f, 20));
        ground->addComponent<MeshHolder>()->setMesh(primitives::box());
        ground->addComponent<MeshRenderer>()->setSharedMaterial(grey);
        SceneObject* prop = world->createObject("Prop");
        prop->setPosition(Vec3(-3, 1, 0));
        prop->addComponent<MeshHolder>()->setMesh(primitives::capsule());
        prop->addComponent<MeshRenderer>()->setSharedMaterial(grey);
        testfigures::SkinnedBar figure(*world, Vec3(1.5f, 0, 0), grey);
    }
    // The picture's mean brightness round where the world point `p` shows.
    float brightnessAt(Vec3 p) const {
        const Vec4 clip = cam->projection(cam->aspectFor(w, h)) * cam->view() * Vec4(p, 1.0f);
        const int x = int((clip.x / clip.w * 0.5f + 0.5f) * float(w));
        const int y = int((0.5f - clip.y / clip.w * 0.5f) * float(h));
        float sum = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint8_t* q = &px[(size_t(y + dy) * w + size_t(x + dx)) * 4];
                sum += (q[0] + q[1] + q[2]) / (3.0f * 255.0f);
            }
        return sum / 9.0f;
    }
};

}  // namespace

TEST_F(ShadowPixels, PropsAndFiguresCastShadowsOnlyUnderASunThatCastsThem) {
    struct Case {
        const char* what;
        bool sunOn, shadows, shaded;
    } cases[] = {{"a sun with shadows", true, true, true},
                 {"no sun: the default light", false, true, false},
                 {"a sun with its shadows off", true, false, false}};
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        stage();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            sun->setEnabled(c.sunOn);
            sun->shadows = c.shadows;
            frame();
            // On the ground a unit right of each caster (in its shadow, when there is one), and
            // at the same place four units further back, where nothing stands between it and the sun.
            for (float x : {-3.0f, 1.5f}) {
                SCOPED_TRACE(x < 0 ? "the prop" : "the skinned figure");
                const float spot = brightnessAt(Vec3(x + 1.1f, 0, 0)), open = brightnessAt(Vec3(x + 1.1f, 0, 4));
                ASSERT_GT(open, 0.3f) << "the ground is not lit";
                if (c.shaded) {
                    EXPECT_LT(spot, open * 0.8f) << "no shadow beside the caster";
                } else {
                    EXPECT_NEAR(spot, open, 0.02f) << "a shadow without a sun that casts one";
                }
            }
        }
    }
}
