#pragma once
// A fresh runtime drawing into a hidden 320x180 window, on GL 3.3 core or GLES 3.0: the frame the
// small pixel tests draw a few objects into and read back.
//
//   struct ShieldPixels : SmallWindow {};
//   TEST_F(ShieldPixels, ...) {
//       for (bool gles : {false, true}) {
//           open(gles);                      // a new runtime, window and renderer each time
//           ... make objects in *world ...
//           frame();                         // one frame; its pixels in px (w x h, RGBA)
//       }
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Time.h"
#include "core/World.h"
#include "platform/Window.h"
#include "register_game.h"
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
