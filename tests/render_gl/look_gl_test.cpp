// What combat looks like, on a real GL context: a struck figure flashes on the hit frame and is
// back to its own colours once the flash's time is up (a figure beside it never lights up); the
// shield bubble lets the boss inside show through and is brighter at its rim; particles are
// soft round dots, fading with age, added to the picture when additive.
#include <gtest/gtest.h>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "effects/HitFlash.h"
#include "particles/Particles.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Camera.h"
#include "render/MeshRenderer.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"
#include "SmallWindow.h"

using namespace eng;

namespace {

struct LookPixels : SmallWindow {
    void open(bool gles) {
        SmallWindow::open(gles);
        if (HasFatalFailure()) return;
        camera();
    }
    // The colour at (x, y), rows from the top, 0..1.
    Vec4 at(int x, int y) const {
        const std::uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    }
};

float distance3(Vec4 a, Vec4 b) { return glm::length(Vec3(a) - Vec3(b)); }

}  // namespace

TEST_F(LookPixels, AHitFlashShowsOnTheHitFrameAndIsGoneAfterItsTime) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        // Two lit figures of one shader side by side; the left one is struck. The left one's
        // part is a child, as a figure's meshes are under its object.
        SceneObject* struck = world->createObject("Struck");
        box("Body", Vec3(-3, 0, 10), Vec3(2, 2, 0.2f), "shaders/lit.glsl", Vec4(0.3f, 0.3f, 0.6f, 1), struck);
        box("Bystander", Vec3(3, 0, 10), Vec3(2, 2, 0.2f), "shaders/lit.glsl", Vec4(0.3f, 0.3f, 0.6f, 1));
        frame();
        const int cy = h / 2, left = w / 2 - 45, right = w / 2 + 45;  // the boxes' middles
        const Vec4 own = at(left, cy), beside = at(right, cy);
        ASSERT_LT(own.g, 0.5f);
        ASSERT_LT(distance3(own, beside), 0.01f);

        effects::flashHit(*struck);
        auto* flash = struck->getComponent<HitFlash>();
        ASSERT_TRUE(flash);
        const float seconds = flash->seconds;
        frame();  // the hit frame
        EXPECT_GT(at(left, cy).g, own.g + 0.3f) << "no flash on the hit frame";
        EXPECT_LT(distance3(at(right, cy), beside), 0.01f) << "the figure beside lit up too";

        // Fading: dimmer half-way, gone once its time is up.
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames / 2; ++i) frame();
        EXPECT_GT(at(left, cy).g, own.g + 0.1f);
        EXPECT_LT(at(left, cy).g, own.g + 0.35f);
        for (int i = 0; i < frames; ++i) frame();
        EXPECT_FALSE(flash->flashing());
        EXPECT_LT(distance3(at(left, cy), own), 0.01f) << "the flash outlasted its time";
        EXPECT_LT(distance3(at(right, cy), beside), 0.01f);
    }
}

TEST_F(LookPixels, TheShieldBubbleShowsTheBossInsideAndABrighterRim) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3 core");
        open(gles);
        // A red boss inside a blue bubble.
        box("Boss", Vec3(0, 0, 10), Vec3(1.5f, 1.5f, 1.5f), "shaders/unlit.glsl", Vec4(1, 0, 0, 1));
        SceneObject* b = world->createObject("Bubble");
        b->setPosition(Vec3(0, 0, 10));
        b->setLocalScale(Vec3(5.0f));
        b->addComponent<MeshHolder>()->setMesh(primitives::sphere());
        auto* r = b->addComponent<MeshRenderer>();
        r->shader = "shaders/shield.glsl";
        r->setMaterials({});
        r->onCreate();
        r->material().setColor("_Color", Vec4(0.2f, 0.5f, 1.0f, 1));
        r->material().setFloat("_Cutoff", 0.0f);
        frame();
        const Vec4 centre = at(w / 2, h / 2);
        EXPECT_GT(centre.r, 0.6f) << "the boss does not show through the bubble";
        EXPECT_GT(centre.b, 0.02f) << "the bubble does not tint what is inside";
        // 10 units away the picture is about 11.5 units high: the bubble's radius (2.5) is
        // about 39 pixels; its rim a little inside that, its middle film faint over black.
        const Vec4 middle = at(w / 2 + 18, h / 2), rim = at(w / 2 + 37, h / 2);
        EXPECT_GT(rim.b, middle.b + 0.2f) << "no brighter rim";
        EXPECT_LT(middle.b, 0.35f) << "the bubble's middle is not see-through";
    }
}

TEST_F(LookPixels, ParticlesAreSoftRoundDotsThatFadeAndAddWhenAdditive) {
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive ? "additive" : "blended");
        open(false);
        box("Behind", Vec3(0, 0, 12), Vec3(20, 20, 0.2f), "shaders/unlit.glsl", Vec4(0.2f, 0.2f, 0.2f, 1));
        SceneObject* o = world->createObject("Sparks");
        o->setPosition(Vec3(0, 0, 10));
        auto* ps = o->addComponent<ParticleSystem>();
        ps->playOnStart = false;
        ps->rate = 0.0f;
        ps->startSpeed = 0.0f;
        ps->radius = 0.0f;
        ps->startSize = 4.0f;  // about 64 pixels across
        ps->startLifetime = 1.0f;
        ps->startColor = Colour8{255, 200, 100, 255};
        ps->additive = additive;
        ps->emit(1);
        frame();
        const int cx = w / 2, cy = h / 2;
        const Vec4 centre = at(cx, cy), nearCorner = at(cx + 28, cy + 28), past = at(cx + 60, cy);
        EXPECT_GT(centre.r, 0.9f);
        EXPECT_LT(distance3(nearCorner, Vec4(0.2f, 0.2f, 0.2f, 1)), 0.03f) << "a square, not a round dot";
        EXPECT_LT(distance3(past, Vec4(0.2f, 0.2f, 0.2f, 1)), 0.01f);
        // Soft: half-way out it is between the dot's colour and what is behind.
        const Vec4 half = at(cx + 16, cy);
        EXPECT_GT(half.g, 0.25f);
        EXPECT_LT(half.g, centre.g - 0.05f);
        if (additive) EXPECT_GT(centre.b, 0.45f) << "additive: what is behind is kept under the dot";
        else EXPECT_LT(centre.b, 0.45f);
        // Older, fainter.
        ps->simulate(0.7f);
        frame();
        EXPECT_LT(at(cx, cy).g, centre.g - 0.2f) << "the particle does not fade with age";
    }
}
