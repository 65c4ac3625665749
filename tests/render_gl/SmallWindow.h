#pragma once
// A fresh runtime drawing into a hidden 320x180 window, on GL 3.3 core or GLES 3.0: the frame the
// small pixel tests draw a few objects into and read back.
//
//   struct ShieldPixels : SmallWindow {};
//   TEST_F(ShieldPixels, ...) {
//       for (bool gles : {false, true}) {
//           open(gles);                      // a new runtime, window and renderer each time
//           ... make objects in *world ...
//           camera();                        // a camera at the origin looking along +Z, on black
//           box("Shield", Vec3(0, 0, 10), Vec3(2), "shaders/shield.glsl", Vec4(1));
//           frame();                         // one frame; its pixels in px (w x h, RGBA)
//       }
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Camera.h"
#include "render/Mesh.h"
#include "render/MeshRenderer.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"

struct SmallWindow : ::testing::Test {
    // Closes what is open, then opens a new runtime with its window and renderer.
    void open(bool gles) {
        close();
        eng::timeState() = eng::TimeState{};
        runtime = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        world = &runtime->world();
        eng::WindowSettings ws;
        ws.hidden = true;
        ws.gles = gles;
        ws.vsync = false;
        ws.width = 320;
        ws.height = 180;
        std::string error;
        auto opened = eng::Window::open(*world, ws, error);
        ASSERT_TRUE(opened) << error;
        runtime->attach(std::move(opened));
        eng::RendererSettings rs;
        rs.target = gles ? eng::GlslTarget::Gles30 : eng::GlslTarget::Gl33Core;
        rs.cpuMipmaps = cpuMipmaps;
        renderer = &runtime->attach(std::make_unique<eng::Renderer>(*world, rs));
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }
    void close() {
        runtime.reset();
        world = nullptr;
        renderer = nullptr;
    }
    void TearDown() override { close(); }
    // The object "Camera" at the origin, looking along +Z, its camera clearing to black.
    eng::SceneObject* camera() {
        eng::SceneObject* eye = world->createObject("Camera");
        eye->addComponent<eng::Camera>()->clearColor = eng::Vec4(0, 0, 0, 1);
        return eye;
    }
    // A box `size` large at `at` (under `parent`, if given), drawn with `shader` in `colour`.
    eng::MeshRenderer* box(const std::string& name, eng::Vec3 at, eng::Vec3 size, const std::string& shader,
                           eng::Vec4 colour, eng::SceneObject* parent = nullptr) {
        eng::SceneObject* o = world->createObject(name, parent);
        o->setPosition(at);
        o->setLocalScale(size);
        o->addComponent<eng::MeshHolder>()->setMesh(eng::primitives::box());
        auto* r = o->addComponent<eng::MeshRenderer>();
        r->shader = shader;
        r->setMaterials({});
        r->onCreate();
        r->material().setColor("_Color", colour);
        return r;
    }
    // Runs one frame and reads its pixels into px.
    void frame() {
        world->frame(1.0f / 60.0f);
        px = renderer->readPixels(w, h);
    }

    int cpuMipmaps = -1;  // RendererSettings::cpuMipmaps of the next open()
    std::unique_ptr<eng::Runtime> runtime;
    eng::World* world = nullptr;
    eng::Renderer* renderer = nullptr;
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
};
