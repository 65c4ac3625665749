#include "WindowRun.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "GameSession.h"
#include "console/Console.h"
#include "core/Time.h"
#include "platform/Window.h"
#include "render/Renderer.h"

bool runWindowed(GameSession& session, const WindowRunOptions& o, std::shared_ptr<eng::CaptureSink> capture,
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
    auto window = eng::Window::open(world, ws, error);
    if (!window) return false;

    eng::RendererSettings rs;
    rs.target = o.gles ? eng::GlslTarget::Gles30 : eng::GlslTarget::Gl33Core;
    rs.fontPath = o.font;
    rs.present = [w = window.get()] { w->present(); };
    rs.guiPlatformFrame = [w = window.get()] { w->guiFrame(); };
    auto renderer = std::make_unique<eng::Renderer>(world, rs);
    window->attachGui();
    if (!renderer->ok()) {
        error = "the renderer cannot start: " + renderer->error();
        window->detachGui();
        renderer.reset();
        window.reset();
        code = 1;
        return true;  // a window opened; running headless would hide the fault
    }
    eng::log().info("window: " + renderer->glDescription());

    if (!o.script.empty()) {
        eng::Console console(world, capture, o.scriptFrameTime);
        GameSession::installConsole(console);
        code = console.runFile(o.script);
    } else {
        // Each frame lasts the real time since the last one (capped, so a stall does not turn
        // into a burst of fixed steps); the target frame rate, when set, is kept by sleeping.
        auto last = Clock::now();
        bool first = true;
        for (long n = 0; !window->quitRequested() && (o.frames < 0 || n < o.frames); ++n) {
            const auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (first) dt = 1.0f / 60.0f;
            dt = std::min(dt, 0.1f);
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
    window->detachGui();
    // Objects go while the renderer and the window still exist.
    renderer.reset();
    window.reset();
    return true;
}
