#pragma once
// What the render benchmarks draw with: the game's runtime on its assets, a hidden 1280x720
// window without vsync and a renderer presenting into it.
//
//   BenchWindow bench;
//   if (!bench.open()) return state.SkipWithError(bench.error.c_str());
//   bench.session.start("", &bench.error);   // then frames of bench.session.world()
#include <memory>
#include <string>

#include "platform/Window.h"
#include "register_game.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"

struct BenchWindow {
    eng::Runtime session{GAME_ASSET_DIR, &registerGameTypes};
    std::string error;
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::Renderer> renderer;  // goes first, while its window is still there

    /// Opens the window and makes the renderer; false, with `error` saying why, when there is
    /// no window.
    bool open() {
        eng::WindowSettings ws;
        ws.hidden = true;
        ws.vsync = false;
        ws.width = 1280;
        ws.height = 720;
        window = eng::Window::open(session.world(), ws, error);
        if (!window) {
            error = "no window: " + error;
            return false;
        }
        eng::RendererSettings rs;
        rs.present = [w = window.get()] { w->present(); };
        renderer = std::make_unique<eng::Renderer>(session.world(), rs);
        return true;
    }
};
