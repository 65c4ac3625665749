/*
 * Opens an SDL2 window with an OpenGL, GLES or WebGL context and turns SDL's events into the
 * engine's input. open() does the SDL work step by step and hands the finished window to the World
 * as a module; the destructor undoes whichever steps were reached. onInput() then drains the event
 * queue: keys go to the keys module, mouse and touch become numbered pointers for the widgets and
 * the GUI, and controller events go to Gamepads. SDL reports the mouse in window coordinates while
 * the engine works in drawable pixels, so positions are scaled on the way in. Synthetic input is
 * pushed into the same SDL queue and takes the same path as real input.
 */
#include "platform/Window.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

#include "Gamepads.h"
#include "core/Log.h"
#include "input/Keys.h"
#include "render/FrameCapture.h"
#include "screen/Gui.h"
#include "screen/Screen.h"
#include "widgets/WidgetsModule.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace eng {

// Filled in by Window::open() in the order window, context, gamepads. A null member means that
// step was not reached or failed, and ~Window() skips it.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::map<SDL_FingerID, int> fingers;  // touch ids to pointer ids 1, 2, ...
    std::map<int, Vec2> downAt;           // where each pointer went down
    std::unique_ptr<Gamepads> gamepads;   // with SDL's game controller subsystem, where it starts
};

namespace {
// Count of Window objects that share SDL's video and event subsystems. open() starts them when the
// count is 0 and adds one; ~Window() takes one off and stops them when it is back at 0.
int sdlUsers = 0;

// SDL's key names, lowered, are the keyboard module's names for letters, digits and F keys;
// the rest are told apart here.
std::optional<Key> keyOf(SDL_Keycode k) {
    // Left and right modifiers, and both Enter keys, fold into one Key each, so the game cannot
    // tell the two sides apart.
    switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back button
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    default: break;
    }
    // SDL names the A key "A" and the fifth function key "F5"; lowered they are "a" and "f5". The
    // lambda takes an unsigned char because std::tolower is undefined for negative values, which a
    // plain char may hold for non-ASCII names.
    std::string n = SDL_GetKeyName(k);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return keys::fromName(n);
}

#ifdef __EMSCRIPTEN__
// The page's canvas fills the screen in CSS pixels; its drawing buffer has the device's pixels up
// to a cap (a phone at pixel ratio 3 would draw nine times the pixels, at a third of the rate).
// SDL's own high-DPI scaling is off there: the window's size is the buffer's.
void fitCanvas(SDL_Window* window, float maxPixelRatio) {
    double cssW = 0, cssH = 0;
    // Without a laid-out canvas there is no size to follow, so the window keeps the one it has.
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW < 1 || cssH < 1)
        return;
    double ratio = emscripten_get_device_pixel_ratio();
    // A cap of 0 or less means no cap. For example a 390 by 844 canvas at pixel ratio 3 with a cap
    // of 2 gets a buffer of 780 by 1688.
    if (maxPixelRatio > 0) ratio = std::min(ratio, double(maxPixelRatio));
    ratio = std::max(ratio, 0.25);
    const int w = std::max(64, int(cssW * ratio + 0.5)), h = std::max(64, int(cssH * ratio + 0.5));
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    // onInput() calls this on every pass, so a size that has not changed must not be set again:
    // resizing a canvas clears it and raises a size event.
    if (cw != w || ch != h) SDL_SetWindowSize(window, w, h);
}
#endif

// Local time as a file name part. Eight digits, a dash, six digits and the closing null take 16
// bytes, well within the buffer.
std::string stamp() {
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::localtime(&t));
    return buf;
}
}  // namespace

// Starts nothing in SDL, since a constructor could not report the failure through open()'s error
// text. The World is kept by reference and used again in the destructor, so it must outlive the
// window.
Window::Window(World& world) : impl_(std::make_unique<Impl>()), world_(world) {}

// Returns null with the reason in error when there is no display, window or context. A failure to
// start game controllers, to read their bindings or to get vsync does not stop the window from
// opening. The caller owns the result; the World is given a plain pointer to it.
std::unique_ptr<Window> Window::open(World& world, const WindowSettings& s, std::string& error) {
#ifdef __EMSCRIPTEN__
    constexpr bool web = true;
#else
    constexpr bool web = false;
#endif
#if defined(__linux__)
    // Checked before SDL is touched, so this return has nothing to undo.
    if (!s.hidden && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
#endif
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (sdlUsers == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    ++sdlUsers;
    // From here on an early return destroys w, and ~Window() takes back the count just added. That
    // is why the count goes up before the object is made and not at the end.
    std::unique_ptr<Window> w(new Window(world));
    // Without a display SDL may still start its off-screen driver: good for drawing unseen (tests,
    // benchmarks), but a game nobody can see is no game, so a shown window needs a real display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!s.hidden && (driver == "offscreen" || driver == "dummy")) {
        error = "no display (only SDL's \"" + driver + "\" video driver started)";
        return nullptr;
    }
    // A page has WebGL 2, which is GLES 3.0; a desktop GL context cannot be made there.
    const bool gles = s.gles || web;
    w->gles_ = gles;
    w->maxPixelRatio_ = s.maxPixelRatio;
    // Attributes are global to SDL and would carry over from an earlier window. They have to be
    // set before SDL_CreateWindow(), which picks the pixel format from them.
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        // macOS gives a core profile context only when it is forward compatible.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!web) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;  // the page sizes its canvas itself
    flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Sizes below 64 are raised to 64, so a zero or negative setting still gives a window that can
    // be drawn to.
    w->impl_->window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(s.width, 64), std::max(s.height, 64), flags);
    if (!w->impl_->window) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;  // the destructor quits SDL
    }
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->context) {
        error = std::string("cannot make a ") + (web ? "WebGL 2" : gles ? "GLES 3.0" : "GL 3.3 core") + " context (" +
                SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
    // Where the driver refuses vsync, swapping is set to immediate explicitly instead of being
    // left at whatever interval the driver had.
    if (SDL_GL_SetSwapInterval(s.vsync ? 1 : 0) != 0 && s.vsync) SDL_GL_SetSwapInterval(0);
    w->fullscreen_ = s.fullscreen;
    // Game controllers are welcome, not needed: without the subsystem the game plays by touch,
    // mouse and keys.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        // Created only once the subsystem is up, so a non-null gamepads also records that the
        // subsystem must be quit in ~Window().
        w->impl_->gamepads = std::make_unique<Gamepads>(world);
        GamepadBindings bindings;
        std::string why;
        // Empty settings are not an error: they skip the reading and the warning, and the
        // default-made bindings are set.
        if (!s.gamepadBindings.empty() && !bindings.read(s.gamepadBindings, why))
            log().warning("game controllers: " + why + "; they only walk the menus");
        w->impl_->gamepads->setBindings(std::move(bindings));
    } else {
        log().warning(std::string("no game controllers (") + SDL_GetError() + ")");
    }
#ifdef __EMSCRIPTEN__
    fitCanvas(w->impl_->window, w->maxPixelRatio_);
#endif
    // The drawable size is published before the window joins the World, and after fitCanvas() on a
    // page, so that it is the final size.
    screen::setSize(w->drawableWidth(), w->drawableHeight());
    world.addModule(w.get());
    return w;
}

// Runs for half-opened windows too, hence the null checks. The order is the reverse of open(): the
// GUI backend and the controllers go while SDL still runs, the context goes before its window, and
// the shared subsystems go last.
Window::~Window() {
    world_.removeModule(this);
    detachGui();
    if (impl_->gamepads) {
        impl_->gamepads.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (--sdlUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::gamepadsConnected() const { return impl_->gamepads ? impl_->gamepads->connected() : 0; }

// Size in real pixels, which can be larger than the window's size in points on a high-DPI screen.
// Drawing, pointers and the GUI are all measured in these.
int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}
int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

// fullscreen_ changes only when SDL agrees, so the toggle in onInput() starts from the true state
// after a failure. The desktop kind of full screen keeps the monitor's own resolution.
void Window::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    else log().warning(std::string("cannot switch full screen: ") + SDL_GetError());
    screen::setSize(drawableWidth(), drawableHeight());
}

// Needs a current ImGui context, which has to last until detachGui(). Calling it again while
// attached does nothing.
void Window::attachGui() {
    if (guiAttached_) return;
    ImGui_ImplSDL2_InitForOpenGL(impl_->window, impl_->context);
    guiAttached_ = true;
}
// Has to run before ImGui::NewFrame(), which reads the display size set here. The overrides come
// after the backend's own new-frame call because that call writes the same fields.
void Window::guiFrame() {
    if (!guiAttached_) return;
    ImGui_ImplSDL2_NewFrame();
    // GUI calls are placed in drawable pixels, as everything else on the screen; the backend
    // measures in window points, which differ on a high-DPI screen.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(drawableWidth()), float(drawableHeight()));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
}
void Window::detachGui() {
    if (!guiAttached_) return;
    ImGui_ImplSDL2_Shutdown();
    guiAttached_ = false;
}

// Takes a place in drawable pixels. Finger 0 is played as the left mouse button, another number as
// a touch with that finger id. Nothing is delivered here: the event waits in SDL's queue until
// onInput() polls it.
void Window::queueSynthetic(Synthetic what, Vec2 pixels, int finger) {
    // The zeroed event leaves the mouse's which at 0, so onInput() does not take it for a mouse
    // event made from a touch.
    SDL_Event e{};
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    // The inverse of the scale in onInput(). With a window 1000 wide and 2000 drawable pixels,
    // pixel 500 becomes window x 250 and onInput() makes it 500 again. Mouse events hold whole
    // numbers, so pixel 501 also arrives as 500.
    const Vec2 window(pixels.x * float(ww) / float(std::max(drawableWidth(), 1)),
                      pixels.y * float(wh) / float(std::max(drawableHeight(), 1)));
    if (finger == 0) {
        if (what == Synthetic::Move) {
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(impl_->window);
            e.motion.x = int(window.x);
            e.motion.y = int(window.y);
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.type = what == Synthetic::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = SDL_GetWindowID(impl_->window);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = what == Synthetic::Down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = int(window.x);
            e.button.y = int(window.y);
        }
    } else {
        e.type = what == Synthetic::Down ? SDL_FINGERDOWN : what == Synthetic::Up ? SDL_FINGERUP : SDL_FINGERMOTION;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        // Touch events carry shares of the window from 0 to 1, not window coordinates, so the
        // pixels are divided by the drawable size directly.
        e.tfinger.x = pixels.x / float(std::max(drawableWidth(), 1));
        e.tfinger.y = pixels.y / float(std::max(drawableHeight(), 1));
        e.tfinger.pressure = 1.0f;
    }
    SDL_PushEvent(&e);
}

// The name is one that SDL knows, such as "Return" or "F11"; an unknown name returns false and
// queues nothing.
bool Window::queueSyntheticKey(const std::string& keyName, bool down, bool alt) {
    const SDL_Keycode key = SDL_GetKeyFromName(keyName.c_str());
    if (key == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(impl_->window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    // onInput() reads Alt from this field, so "Return" with alt set toggles full screen as the
    // real keys do. The repeat field stays 0, which makes it count as a fresh press.
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&e);
    return true;
}

void Window::onInput() {
    // Clicks last for one input pass: the old ones go before the loop below reports new ones.
    gui::clearClicks();
#ifdef __EMSCRIPTEN__
    fitCanvas(impl_->window, maxPixelRatio_);  // the page turned, or the browser's window changed
#endif
    // Window coordinates to drawable pixels (they differ on a high-DPI screen).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    const Vec2 scale(float(drawableWidth()) / float(std::max(ww, 1)), float(drawableHeight()) / float(std::max(wh, 1)));
    using Phase = PointerInput::Kind;
    auto pointer = [&](Phase phase, int id, Vec2 at) {
        // The module is looked up for each event and may be absent; clicks are still reported to
        // the GUI then.
        if (WidgetsModule* ui = world_.module<WidgetsModule>()) ui->queuePointer({phase, at, id});
        // The place is kept until the same pointer goes up, when both ends are handed to the GUI.
        // An Up with no Down on record reports no click.
        if (phase == Phase::Down) impl_->downAt[id] = at;
        if (phase == Phase::Up) {
            auto it = impl_->downAt.find(id);
            if (it != impl_->downAt.end()) {
                gui::reportClick(it->second, at);
                impl_->downAt.erase(it);
            }
        }
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees each event first but does not take it away: the switch below handles it as
        // well.
        if (guiAttached_) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
        case SDL_QUIT:
            // Only noted here; the rest of the queue is still drained.
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this event for sizes set by the program as well as by the user, so
            // fitCanvas() and full screen changes are covered too.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) screen::setSize(drawableWidth(), drawableHeight());
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Key releases go to whichever window has the focus, so keys held at this moment
                // would otherwise stay pressed.
                keys::releaseAll();
                if (impl_->gamepads)
                    if (WidgetsModule* ui = world_.module<WidgetsModule>()) impl_->gamepads->releaseAll(*ui);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (impl_->gamepads) impl_->gamepads->handle(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            // A held key sends repeated downs. Without this check, holding F11 would flip full
            // screen back and forth.
            if (down && !e.key.repeat) {
                const SDL_Keycode k = e.key.keysym.sym;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) setFullscreen(!fullscreen_);
                if (k == SDLK_F12) {
                    if (FrameCapturer* c = world_.module<FrameCapturer>())
                        c->requestScreenshot(screenshotFolder_ + "/screenshot-" + stamp() + ".png");
                }
            }
            // The shortcuts above do not swallow their key: Alt+Enter toggles full screen and also
            // presses Enter. Repeats are left out, so one hold is one press and one release.
            if (!e.key.repeat)
                if (std::optional<Key> key = keyOf(e.key.keysym.sym)) down ? keys::press(*key) : keys::release(*key);
            // Editing keys for a focused input field (held keys repeat).
            if (down)
                if (WidgetsModule* ui = world_.module<WidgetsModule>()) {
                    if (e.key.keysym.sym == SDLK_BACKSPACE) ui->eraseText();
                    if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) ui->endTextEdit();
                }
            break;
        }
        case SDL_TEXTINPUT:
            // Typed characters come from this event and not from SDL_KEYDOWN, because SDL has
            // already applied the keyboard layout here. The text is UTF-8.
            if (WidgetsModule* ui = world_.module<WidgetsModule>()) ui->typeText(e.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes from touches are dropped, or one tap would act as both
            // pointer 0 and a finger's pointer. Pointer 0 is the mouse, and only its left button
            // counts.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointer(e.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up, 0,
                    Vec2(float(e.button.x), float(e.button.y)) * scale);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Sent whether or not a button is held, so widgets also learn where the idle mouse is.
            pointer(Phase::Move, 0, Vec2(float(e.motion.x), float(e.motion.y)) * scale);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch places are shares of the window, so they are multiplied by the drawable size
            // and not by scale.
            const Vec2 at(e.tfinger.x * float(drawableWidth()), e.tfinger.y * float(drawableHeight()));
            int id;
            auto it = impl_->fingers.find(e.tfinger.fingerId);
            if (it != impl_->fingers.end()) {
                id = it->second;
            } else {
                if (e.type != SDL_FINGERDOWN) break;  // a finger we never saw go down
                id = 1;
                // One above the highest id in use, so an id is never shared by two fingers. With
                // ids 1 and 2 down, lifting 1 and touching again gives 3; once all are lifted the
                // count starts at 1.
                for (const auto& [f, used] : impl_->fingers) id = std::max(id, used + 1);
                impl_->fingers[e.tfinger.fingerId] = id;
            }
            const Phase phase = e.type == SDL_FINGERDOWN ? Phase::Down
                                : e.type == SDL_FINGERUP ? Phase::Up
                                                         : Phase::Move;
            pointer(phase, id, at);
            // Erased after the pointer call, so the Up still carries the finger's id and the next
            // touch starts afresh.
            if (phase == Phase::Up) impl_->fingers.erase(e.tfinger.fingerId);
            break;
        }
        default:
            break;
        }
    }
    // The widgets take this frame's pointer events in this frame's input phase (their module's own
    // input pass may have run before the window's), the controllers' fingers with them.
    if (WidgetsModule* ui = world_.module<WidgetsModule>()) {
        if (impl_->gamepads) impl_->gamepads->update(*ui);
        ui->processInput();
    }
}

}  // namespace eng
