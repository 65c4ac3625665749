#pragma once
// Game controllers (SDL's standard mapping) as the game's own touch controls: each stick holds a
// finger on a joystick widget and moves it as a thumb would, each bound button holds a finger on
// its widget (so a held button is a held press) or holds a key; where no bound widget is shown
// or it lies under a panel (the menus, a pause), the d-pad and the left stick move a focus between the buttons on screen, which
// shows as a brighter button, and A presses the focused one. Controllers come and go while the
// game runs.
//
// The bindings are game data, settings/gamepad.json in the asset folder:
//   { "leftStick": "/Canvasz/HUD/MoveStick", "rightStick": "/Canvasz/HUD/ViewStick", "stickReach": 50,
//     "buttons": { "a": "/Canvasz/HUD/Jump", ... },      SDL's button names → widget paths
//     "keys": { "b": "escape", "start": "escape" } }     SDL's button names → key names
#include <SDL.h>

#include <map>
#include <string>

#include "core/Handle.h"
#include "core/Math.h"
#include "core/World.h"

namespace eng {

class Button;
class Image;
class WidgetsModule;

struct GamepadBindings {
    std::string leftStick, rightStick;
    float stickReach = 50.0f;  // canvas units the thumb travels at a full tilt
    std::map<SDL_GameControllerButton, std::string> buttons;
    std::map<SDL_GameControllerButton, std::string> keys;
    /// Reads the bindings file; false with `error` naming the file and the entry.
    bool read(const std::string& path, std::string& error);
};

class Gamepads {
public:
    explicit Gamepads(World& world) : world_(world) {}
    ~Gamepads();
    void setBindings(GamepadBindings b) { bindings_ = std::move(b); }
    /// Opens a controller that came, closes one that went, and takes its buttons.
    void handle(const SDL_Event& e);
    /// Once a frame, before the widgets take their input: the sticks' fingers follow the sticks.
    void update(WidgetsModule& ui);
    /// Lets go of everything held (the window lost its focus, the page was hidden).
    void releaseAll(WidgetsModule& ui);
    int connected() const { return static_cast<int>(open_.size()); }

private:
    struct StickFinger {
        bool down = false;
        Vec2 at{0.0f};
    };
    /// The movement stick is shown and on top (no panel over it): the game's controls are up.
    bool controlsShown(WidgetsModule& ui) const;
    void stick(WidgetsModule& ui, const std::string& path, Vec2 tilt, int pointer, StickFinger& f);
    void button(WidgetsModule& ui, SDL_GameControllerButton b, bool down);
    void moveFocus(WidgetsModule& ui, Vec2 direction);
    void showFocus(Button* b);
    World& world_;
    GamepadBindings bindings_;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    StickFinger left_, right_;
    std::map<SDL_GameControllerButton, Vec2> heldButtons_;  // where each bound button's finger is
    Ref<Button> focus_;
    Ref<Image> focusImage_;
    Vec4 focusColour_{1.0f};
    bool focusPressed_ = false;
    Vec2 focusPressAt_{0.0f};
    float navRepeat_ = 0.0f;  // seconds until a held stick moves the focus again
};

}  // namespace eng
