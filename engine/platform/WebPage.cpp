#include "platform/WebPage.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "core/Log.h"
#include "core/Settings.h"
#include "input/Keys.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace eng::web {

#ifdef __EMSCRIPTEN__

namespace {

struct Page {
    std::function<bool(float)> frame;
    std::chrono::steady_clock::time_point last;
    bool first = true;
    bool hidden = false;
    struct Kept {
        std::string path;
        long long size = -1;
        long long modified = -1;
    };
    std::vector<Kept> kept;
};
Page page;

// True when a kept file was made, grew, shrank or was written since the last look.
bool keptFilesChanged() {
    bool changed = false;
    for (Page::Kept& k : page.kept) {
        struct stat st {};
        const bool there = ::stat(k.path.c_str(), &st) == 0;
        const long long size = there ? static_cast<long long>(st.st_size) : -1;
        const long long modified = there ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : -1;
        if (size != k.size || modified != k.modified) changed = true;
        k.size = size;
        k.modified = modified;
    }
    return changed;
}

void oneFrame() {
    using Clock = std::chrono::steady_clock;
    if (page.hidden) return;
    const auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - page.last).count();
    page.last = now;
    if (page.first) dt = tunable::kFrameTime;
    page.first = false;
    dt = std::min(dt, tunable::kMaxFrameTime);
    bool more = false;
    try {
        more = page.frame(dt);
    } catch (const std::exception& e) {
        log().error(std::string("the frame failed: ") + e.what());
    }
    if (keptFilesChanged()) persistNow();
    if (!more) {
        emscripten_cancel_main_loop();
        persistNow();
        EM_ASM(if (Module.hehuaEnded) Module.hehuaEnded(););
    }
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    const bool hidden = e->hidden != 0;
    if (hidden == page.hidden) return EM_FALSE;
    page.hidden = hidden;
    if (hidden) {
        // What is held when the page goes away is not held when it comes back.
        keys::releaseAll();
        persistNow();
    } else {
        page.first = true;  // the time away is not game time
    }
    log().info(hidden ? "page hidden: the game waits" : "page shown again");
    return EM_FALSE;
}

}  // namespace

bool onPage() { return true; }

void runFrames(std::function<bool(float)> frame) {
    page.frame = std::move(frame);
    page.last = std::chrono::steady_clock::now();
    page.first = true;
    keptFilesChanged();  // what is there now is what the storage already holds
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &onVisibility);
    // 0: one frame per animation frame of the browser; false: main goes on and returns.
    emscripten_set_main_loop(&oneFrame, 0, false);
}

void keepFiles(std::vector<std::string> paths) {
    page.kept.clear();
    for (std::string& p : paths) page.kept.push_back({std::move(p)});
    keptFilesChanged();
}

void persistNow() { EM_ASM(if (Module.hehuaPersist) Module.hehuaPersist();); }

bool storageKept() { return EM_ASM_INT(return Module.hehuaStorage === 'kept' ? 1 : 0;) != 0; }

void showFatal(const std::string& text) {
    log().error(text);
    EM_ASM({ if (Module.hehuaFatal) Module.hehuaFatal(UTF8ToString($0)); }, text.c_str());
}

#else

bool onPage() { return false; }
void runFrames(std::function<bool(float)>) {}
void keepFiles(std::vector<std::string>) {}
void persistNow() {}
bool storageKept() { return true; }
void showFatal(const std::string&) {}

#endif

}  // namespace eng::web
