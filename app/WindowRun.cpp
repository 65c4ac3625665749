#include "WindowRun.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "console/Console.h"
#include "core/Time.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "screen/Screen.h"
#include "runtime/Runtime.h"

bool runWindowed(eng::Runtime& session, const WindowRunOptions& o, std::shared_ptr<eng::CaptureSink> capture,
                 int& code, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    eng::World& world = session.world();
    eng::WindowSettings ws;
    ws.title = "荷花 Hehua";
    ws.width = o.width;
    ws.height = o.height;
    ws.gles = o.gles;
    ws.fullscreen = o.fullscreen;
    ws.hidden = o.hidden;
    ws.gamepadBindings = session.assetRoot() + "/settings/gamepad.json";
    auto opened = eng::Window::open(world, ws, error);
    if (!opened) return false;

    eng::RendererSettings rs;
    rs.target = o.gles ? eng::GlslTarget::Gles30 : eng::GlslTarget::Gl33Core;
    rs.fontPath = o.font;
    rs.present = [w = opened.get()] { w->present(); };
    rs.guiPlatformFrame = [w = opened.get()] { w->guiFrame(); };
    auto made = std::make_unique<eng::Renderer>(world, rs);
    opened->attachGui();
    if (!made->ok()) {
        error = "the renderer cannot start: " + made->error();
        opened->detachGui();
        made.reset();
        opened.reset();
        code = 1;
        return true;  // a window opened; running headless would hide the fault
    }
    // The runtime keeps both until its teardown, the renderer going before the window.
    eng::Window* window = &session.attach(std::move(opened));
    eng::Renderer* renderer = &session.attach(std::move(made));
    eng::log().info("window: " + renderer->glDescription());

    if (!o.script.empty()) {
        eng::Console console(world, capture, o.scriptFrameTime);
        eng::Runtime::installConsole(console);
        code = console.runFile(o.script);
    } else {
        // Each frame lasts the real time since the last one (capped, so a stall does not turn
        // into a burst of fixed steps); the target frame rate, when set, is kept by sleeping.
        auto last = Clock::now();
        bool first = true;
        for (long n = 0; !window->quitRequested() && !eng::screen::quitRequested() && (o.frames < 0 || n < o.frames); ++n) {
            const auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (first) dt = eng::tunable::kFrameTime;
            dt = std::min(dt, eng::tunable::kMaxFrameTime);
            if (o.beforeFrame && !o.beforeFrame()) break;
            world.frame(dt);
            if (o.afterFrame) o.afterFrame(dt);
            if (first) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                eng::log().info("first frame presented " + std::to_string(int(ms)) + " ms after the window was asked for");
                if (o.markFirstFrame) {
                    std::fputs("first frame presented\n", stdout);
                    std::fflush(stdout);
                }
                first = false;
            }
            const int fps = eng::time::targetFrameRate();
            if (fps > 0) {
                const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
                std::this_thread::sleep_until(due);
            }
        }
        code = 0;
    }
    // Objects go while the renderer and the window still exist; the runtime's teardown then
    // takes the renderer and the window.
    session.destroyObjects();
    window->detachGui();
    return true;
}
