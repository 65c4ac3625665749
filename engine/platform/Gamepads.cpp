/*
 * Turns controller input into queued finger events on widgets and into key presses. Button events
 * arrive through handle() and go on to button(), while the sticks are polled in update(), which
 * drives stick(). Both ask controlsShown() whether directions belong to the game or should go to
 * moveFocus(), which picks a button and hands it to showFocus(). Every finger has its own pointer
 * id and a remembered position, so its up event matches its down event even if the widget has
 * since moved or vanished. Key names are looked up without a check when used, so bindings should
 * have passed GamepadBindings::read() first.
 */
#include "Gamepads.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "input/Keys.h"
#include "widgets/Button.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/WidgetsModule.h"
#include "widgets/WidgetsView.h"

namespace eng {

namespace {
// Pointer ids of the controllers' fingers, far above the touch screen's (1, 2, ...).
constexpr int kLeftStickPointer = 1000;
constexpr int kRightStickPointer = 1001;
// The sum has to stay below kFocusPointer, or a bound button would share a finger with the focus
// press: ids from 1010 to 1098 leave room for button numbers 0 to 88.
constexpr int kButtonPointer = 1010;  // + the button's number
constexpr int kFocusPointer = 1099;
// Compared with the length of the tilt, not with each axis. The tilt is not rescaled past it, so
// with a stickReach of 50 the finger first appears a little over 10 units from the centre.
constexpr float kDeadZone = 0.2f;
constexpr float kNavFirst = 0.35f, kNavRepeat = 0.18f;  // seconds a held stick waits to move the focus

// SDL reports -32768 to 32767, so a full negative push comes out a hair beyond -1; update() cuts
// the length back to 1.
float axis(SDL_GameController* c, SDL_GameControllerAxis a) { return float(SDL_GameControllerGetAxis(c, a)) / 32767.0f; }

// The object's widget centre on the screen, when it is shown on a canvas.
bool centreOf(World& world, const std::string& path, Vec2& at, const Canvas*& canvas) {
    if (path.empty()) return false;
    SceneObject* o = world.findByPath(path);
    if (!o || !o->activeInHierarchy()) return false;
    canvas = canvasOf(*o);
    if (!canvas) return false;
    at = canvas->toScreen(layout::rectOf(*o).center());
    return true;
}
}  // namespace

// Entries are stored as they are checked, so a failure part way leaves the earlier ones already
// changed. A key absent from the file keeps the value the struct had before.
bool GamepadBindings::read(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = path + ": cannot be read", false;
    nlohmann::json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        return error = path + ": not JSON (" + e.what() + ")", false;
    }
    if (!j.is_object()) return error = path + ": expected an object", false;
    auto text = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) return error = path + ": \"" + key + "\" must be a widget path", false;
        out = j[key].get<std::string>();
        return true;
    };
    if (!text("leftStick", leftStick) || !text("rightStick", rightStick)) return false;
    if (j.contains("stickReach")) {
        // Zero is refused because the finger would then stay on the centre however far the stick
        // is pushed.
        if (!j["stickReach"].is_number() || j["stickReach"].get<float>() <= 0)
            return error = path + ": \"stickReach\" must be a number above 0", false;
        stickReach = j["stickReach"].get<float>();
    }
    auto table = [&](const char* key, std::map<SDL_GameControllerButton, std::string>& out, bool isKey) {
        if (!j.contains(key)) return true;
        if (!j[key].is_object()) return error = path + ": \"" + key + "\" must be an object", false;
        for (const auto& [name, value] : j[key].items()) {
            const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
            if (b == SDL_CONTROLLER_BUTTON_INVALID)
                return error = path + ": " + key + ": \"" + name + "\" is not a controller button", false;
            if (!value.is_string()) return error = path + ": " + key + "." + name + " must be a string", false;
            // button() and releaseAll() dereference the result of keys::fromName() directly, so an
            // unknown name has to be stopped here.
            if (isKey && !keys::fromName(value.get<std::string>()))
                return error = path + ": " + key + "." + name + ": \"" + value.get<std::string>() + "\" is not a key", false;
            out[b] = value.get<std::string>();
        }
        return true;
    };
    return table("buttons", buttons, false) && table("keys", keys, true);
}

Gamepads::~Gamepads() {
    for (auto& [id, c] : open_) SDL_GameControllerClose(c);
}

void Gamepads::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // For an added device `which` is a device index; for removal and button events it is the
        // instance id. That is why the map is keyed by the id fetched from the opened joystick.
        if (!SDL_IsGameController(e.cdevice.which)) break;
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) {
            log().warning(std::string("a game controller came but cannot be opened: ") + SDL_GetError());
            break;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (open_.count(id)) {
            // SDL counts opens of the same device, so this close undoes only the extra open above
            // and the stored handle stays valid.
            SDL_GameControllerClose(c);  // SDL tells of controllers already there once more
            break;
        }
        open_[id] = c;
        const char* name = SDL_GameControllerName(c);
        log().info(std::string("game controller connected: ") + (name ? name : "(no name)"));
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = open_.find(e.cdevice.which);
        if (it == open_.end()) break;
        SDL_GameControllerClose(it->second);
        open_.erase(it);
        log().info("game controller disconnected");
        // What it held is let go (a stick pushed as the cable came out does not walk on).
        if (WidgetsModule* ui = world_.module<WidgetsModule>()) releaseAll(*ui);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (!open_.count(e.cbutton.which)) break;
        if (WidgetsModule* ui = world_.module<WidgetsModule>())
            button(*ui, SDL_GameControllerButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    default:
        break;
    }
}

bool Gamepads::controlsShown(WidgetsModule& ui) const {
    Vec2 centre;
    const Canvas* canvas = nullptr;
    if (!centreOf(world_, bindings_.leftStick, centre, canvas)) return false;
    // Under an open panel the stick is there but cannot be reached: the panel's buttons can.
    Widget* top = ui.hitTest(centre);
    SceneObject* stick = world_.findByPath(bindings_.leftStick);
    // The hit may land on a child of the stick, such as its knob, so the walk goes up through the
    // parents until it meets the stick itself.
    for (SceneObject* o = top ? top->object() : nullptr; o; o = o->parent())
        if (o == stick) return true;
    return false;
}

void Gamepads::stick(WidgetsModule& ui, const std::string& path, Vec2 tilt, int pointer, StickFinger& f) {
    Vec2 centre;
    const Canvas* canvas = nullptr;
    const bool shown = centreOf(world_, path, centre, canvas);
    const bool tilted = glm::length(tilt) > kDeadZone;
    // The finger is lifted at its last position when the stick returns to rest or the widget
    // disappears, since no new position can be worked out for a hidden widget.
    if (f.down && (!tilted || !shown)) {
        ui.queueUp(f.at, pointer);
        f.down = false;
    }
    if (!tilted || !shown) return;
    // Canvas units run upwards; a stick pushed up reads negative.
    const Vec2 c = canvas->fromScreen(centre);
    // The offset is added in canvas units so that the reach scales with the canvas. A stick pushed
    // fully up, tilt (0, -1), with a reach of 50 gives an offset of (0, 50).
    const Vec2 at = canvas->toScreen(c + Vec2(tilt.x, -tilt.y) * bindings_.stickReach);
    if (!f.down) {
        // The press starts at the centre and the move follows in the same call, so the widget sees
        // a drag outwards. It also means f.at is set whenever f.down is true.
        ui.queueDown(centre, pointer);
        f.down = true;
    }
    ui.queueMove(at, pointer);
    f.at = at;
}

void Gamepads::update(WidgetsModule& ui) {
    // The focused button is gone but its image remains, so the image gets its own colour back.
    if (focus_.get() == nullptr && focusImage_.get()) showFocus(nullptr);
    if (Button* b = focus_.get(); b && !b->object()->activeInHierarchy()) showFocus(nullptr);
    if (open_.empty()) return;
    Vec2 l(0.0f), r(0.0f);
    // For each stick the controller pushed furthest wins, so an idle one does not cancel the one
    // in use.
    for (auto& [id, c] : open_) {
        const Vec2 cl(axis(c, SDL_CONTROLLER_AXIS_LEFTX), axis(c, SDL_CONTROLLER_AXIS_LEFTY));
        const Vec2 cr(axis(c, SDL_CONTROLLER_AXIS_RIGHTX), axis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        if (glm::length(cl) > glm::length(l)) l = cl;
        if (glm::length(cr) > glm::length(r)) r = cr;
    }
    // Only the excess is cut: (0.8, 0.8) has length 1.13 and becomes about (0.71, 0.71), while
    // smaller tilts stay proportional.
    l = glm::length(l) > 1.0f ? glm::normalize(l) : l;
    r = glm::length(r) > 1.0f ? glm::normalize(r) : r;
    const bool moveStickShown = controlsShown(ui);
    stick(ui, bindings_.leftStick, l, kLeftStickPointer, left_);
    stick(ui, bindings_.rightStick, r, kRightStickPointer, right_);
    // With no movement stick on screen the left stick walks the menus, repeating while held.
    if (!moveStickShown && glm::length(l) > 0.5f) {
        navRepeat_ -= time::unscaledDelta();
        if (navRepeat_ <= 0.0f) {
            // The larger axis decides and a tie goes to the vertical: (0.3, -0.8) becomes (0, -1),
            // which is up in screen coordinates.
            moveFocus(ui, std::abs(l.x) > std::abs(l.y) ? Vec2(l.x > 0 ? 1 : -1, 0) : Vec2(0, l.y > 0 ? 1 : -1));
            // A value below -1 can be told apart from a timer that just ran out. From -2 the first
            // move sets 0.35; later the timer ends slightly below 0, say -0.01, and sets 0.18.
            navRepeat_ = navRepeat_ < -1.0f ? kNavFirst : kNavRepeat;
        }
    } else {
        navRepeat_ = -2.0f;  // the next tilt moves at once, then waits kNavFirst
    }
}

void Gamepads::button(WidgetsModule& ui, SDL_GameControllerButton b, bool down) {
    const int pointer = kButtonPointer + int(b);
    // Releases are handled before controlsShown() is asked, so a press made in the game still ends
    // if a panel opened meanwhile.
    if (!down) {
        if (auto it = heldButtons_.find(b); it != heldButtons_.end()) {
            ui.queueUp(it->second, pointer);
            heldButtons_.erase(it);
        }
        if (auto k = bindings_.keys.find(b); k != bindings_.keys.end()) keys::release(*keys::fromName(k->second));
        if (b == SDL_CONTROLLER_BUTTON_A && focusPressed_) {
            ui.queueUp(focusPressAt_, kFocusPointer);
            focusPressed_ = false;
        }
        return;
    }
    // Away from the game's controls (menus, panels) the d-pad walks the buttons.
    if (!controlsShown(ui)) switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return moveFocus(ui, Vec2(0, -1));
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return moveFocus(ui, Vec2(0, 1));
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return moveFocus(ui, Vec2(-1, 0));
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return moveFocus(ui, Vec2(1, 0));
        default: break;
        }
    // A presses the focused button, when the d-pad put the focus on one.
    if (b == SDL_CONTROLLER_BUTTON_A)
        if (Button* f = focus_.get(); f && f->object()->activeInHierarchy()) {
            const ScreenRect r = widgets::screenRectOf(*f->object());
            focusPressAt_ = Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
            ui.queueDown(focusPressAt_, kFocusPointer);
            focusPressed_ = true;
            return;
        }
    // A button may have both a key and a widget bound; both then act.
    if (auto k = bindings_.keys.find(b); k != bindings_.keys.end()) keys::press(*keys::fromName(k->second));
    if (auto w = bindings_.buttons.find(b); w != bindings_.buttons.end()) {
        Vec2 centre;
        const Canvas* canvas = nullptr;
        if (centreOf(world_, w->second, centre, canvas)) {
            ui.queueDown(centre, pointer);
            heldButtons_[b] = centre;
        }
    }
}

void Gamepads::showFocus(Button* b) {
    // The old colour has to come back before the references change. It also keeps the tint from
    // building up when the same button is focused again.
    if (Image* old = focusImage_.get()) old->color = focusColour_;
    focusImage_ = Ref<Image>();
    focus_ = b ? Ref<Button>(b) : Ref<Button>();
    if (!b) return;
    if (Image* img = b->object()->getComponent<Image>()) {
        focusImage_ = Ref<Image>(img);
        // Saved before the tint. A white image turns to about (1, 0.79, 0.86), a black one to
        // (0.55, 0.34, 0.41); alpha is kept. A button without an Image takes the focus with no
        // visible change.
        focusColour_ = img->color;
        // Brighter, towards the game's pink, so it shows on dark and light buttons alike.
        img->color = glm::mix(img->color, Vec4(1.0f, 0.62f, 0.75f, img->color.a), 0.55f);
    }
}

void Gamepads::moveFocus(WidgetsModule& ui, Vec2 direction) {
    // The buttons a finger could press now: shown, interactable, and on top at their centre.
    struct Candidate {
        Button* button;
        Vec2 centre;
    };
    std::vector<Candidate> all;
    const Vec2 screen = screenSize();
    for (Canvas* canvas : widgets::canvases(world_)) {
        std::vector<SceneObject*> stack{canvas->object()};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // Skipping here drops the whole subtree, as the children are not pushed yet.
            if (!o->activeInHierarchy()) continue;
            // Pushed in reverse so the first child is popped first. The order matters for ties,
            // where the earlier candidate wins.
            for (size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
            Button* b = o->getComponent<Button>();
            if (!b || !b->enabled() || !b->interactable) continue;
            const ScreenRect r = widgets::screenRectOf(*o);
            const Vec2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
            if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
            Widget* top = ui.hitTest(c);
            // Whatever lies on top must pass its press to this very button: a label inside it may,
            // a panel covering it does not.
            if (!top || pressHandlerFor(top->object()) != b) continue;
            all.push_back({b, c});
        }
    }
    if (all.empty()) return showFocus(nullptr);
    Button* current = focus_.get();
    auto here = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.button == current; });
    // Also reached when the focused button is still there but covered, disabled or off screen.
    if (here == all.end()) {
        // The first press shows the focus on the button nearest the upper left corner.
        auto first = std::min_element(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
            // Height counts four times as much as the distance from the left: (100, 150) scores
            // 175 and beats (400, 100) with 200.
            return a.centre.y + a.centre.x * 0.25f < b.centre.y + b.centre.x * 0.25f;
        });
        return showFocus(first->button);
    }
    // The nearest button that lies that way, the straight way weighing more than across.
    const Vec2 from = here->centre;
    Button* best = nullptr;
    float bestScore = 0.0f;
    for (const Candidate& c : all) {
        if (c.button == current) continue;
        const Vec2 d = c.centre - from;
        const float along = glm::dot(d, direction);
        // Drops buttons behind or level with the current one.
        if (along <= 1.0f) continue;
        const float across = std::abs(glm::dot(d, Vec2(-direction.y, direction.x)));
        // Going right, a button at offset (100, 0) scores 100 and beats one at (60, 30), which
        // scores 60 + 2 * 30 = 120 though it is closer.
        const float score = along + across * 2.0f;
        if (!best || score < bestScore) best = c.button, bestScore = score;
    }
    // With nothing that way the focus stays put; it does not wrap around.
    if (best) showFocus(best);
}

void Gamepads::releaseAll(WidgetsModule& ui) {
    if (left_.down) ui.queueUp(left_.at, kLeftStickPointer);
    if (right_.down) ui.queueUp(right_.at, kRightStickPointer);
    // Clearing the state keeps a later real release from queueing a second up. A stick still
    // tilted at the next update() presses afresh.
    left_.down = right_.down = false;
    for (auto& [b, at] : heldButtons_) ui.queueUp(at, kButtonPointer + int(b));
    heldButtons_.clear();
    if (focusPressed_) ui.queueUp(focusPressAt_, kFocusPointer);
    focusPressed_ = false;
    // Held keys are not tracked, so each bound key is released whether or not it was down.
    for (const auto& [b, key] : bindings_.keys) keys::release(*keys::fromName(key));
}

}  // namespace eng
