#include "platform/WebPage.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Settings.h"
#include "core/World.h"
#include "input/Keys.h"
#include "widgets/InputField.h"
#include "widgets/WidgetsModule.h"
#include "widgets/WidgetsView.h"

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
    long long frames = 0;  // frames run so far (the page's console reads them)
    struct Kept {
        std::string path;
        long long size = -1;
        long long modified = -1;
    };
    std::vector<Kept> kept;
    // The page's text box: the world whose fields it serves, and what it was last told.
    World* fieldWorld = nullptr;
    std::string fieldSaid;
};
Page page;

// The input field the page's text box serves: the focused one, else the topmost shown field a
// finger could tap now (its centre hits the field itself, not a panel over it).
InputField* pageField(ScreenRect* rect) {
    if (!page.fieldWorld) return nullptr;
    WidgetsModule* ui = page.fieldWorld->module<WidgetsModule>();
    if (!ui) return nullptr;
    if (InputField* f = ui->focusedField()) {
        if (rect) *rect = widgets::screenRectOf(*f->object());
        return f;
    }
    for (size_t i = 0; i < page.fieldWorld->rootCount(); ++i)
        for (InputField* f : page.fieldWorld->rootAt(i)->getComponentsInTree<InputField>(false)) {
            if (!f->interactable || !f->enabled()) continue;
            const ScreenRect r = widgets::screenRectOf(*f->object());
            if (r.width <= 0.0f || r.height <= 0.0f) continue;
            const Widget* hit = ui->hitTest(Vec2(r.x + r.width / 2, r.y + r.height / 2));
            if (!hit || !hit->object()) continue;
            if (hit->object() != f->object() && !hit->object()->isChildOf(f->object())) continue;
            if (rect) *rect = r;
            return f;
        }
    return nullptr;
}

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
    ++page.frames;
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

void followTextField(World& world) {
    page.fieldWorld = &world;
    ScreenRect r;
    InputField* f = pageField(&r);
    // Told only when something changed: a call into the page's script costs more than the look.
    std::string said = f ? std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) +
                               "," + std::to_string(int(r.height)) + "," + (f->focused ? "1," : "0,") + f->text
                         : std::string();
    if (said == page.fieldSaid) return;
    page.fieldSaid = std::move(said);
    if (!f) {
        EM_ASM(if (Module.hehuaField) Module.hehuaField(false););
        return;
    }
    EM_ASM({ if (Module.hehuaField) Module.hehuaField(true, $0, $1, $2, $3, UTF8ToString($4), !!$5); }, r.x, r.y,
           r.width, r.height, f->text.c_str(), f->focused ? 1 : 0);
}

float arrived(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return 1.0f;
    return float(EM_ASM_DOUBLE({
        var l = Module.hehuaLater;
        if (!l || l.state === 'there') return 1;
        if (l.state === 'failed') {
            // Nothing more will come: the load that asks first fails (and says so); one asked
            // for after that is the player trying again, and fetches the pack once more.
            if (!l.told) { l.told = true; return 1; }
            Module.hehuaFetchAgain();
            return 0;
        }
        return l.total ? Math.min(0.99, l.loaded / l.total) : 0;
    }));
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
void followTextField(World&) {}
float arrived(const std::string&) { return 1.0f; }
void persistNow() {}
bool storageKept() { return true; }
void showFatal(const std::string&) {}

#endif

}  // namespace eng::web

#ifdef __EMSCRIPTEN__
// The page's text box calls these (engine/platform/web/pre.js).
extern "C" {
/// How many frames the game has run on this page (for tests and the browser's console).
EMSCRIPTEN_KEEPALIVE double hehua_frames() { return double(eng::web::page.frames); }
/// The box took the focus (a tap on it): its field takes the keyboard, as a click on it does.
EMSCRIPTEN_KEEPALIVE void hehua_text_focus() {
    if (eng::InputField* f = eng::web::pageField(nullptr)) {
        eng::PointerEvent click;
        f->onPointerClick(click);
    }
}
/// What the box holds now is the field's text; returns the text the field kept (cut to its limit).
EMSCRIPTEN_KEEPALIVE const char* hehua_text(const char* value) {
    static std::string kept;
    eng::InputField* f = eng::web::pageField(nullptr);
    if (!f) return "";
    f->setText(value ? value : "");
    kept = f->text;
    return kept.c_str();
}
/// Enter, or the box lost the focus: the edit ends.
EMSCRIPTEN_KEEPALIVE void hehua_text_end() {
    if (!eng::web::page.fieldWorld) return;
    if (eng::WidgetsModule* ui = eng::web::page.fieldWorld->module<eng::WidgetsModule>()) ui->endTextEdit();
}
}
#endif
