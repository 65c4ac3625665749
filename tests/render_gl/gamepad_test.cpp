// Game controllers on the desktop, through SDL's virtual joystick (a controller with the standard
// mapping that the test moves itself): they come and go while the game runs, the sticks walk and
// turn the player as thumbs on the HUD's sticks would, a bound button presses its HUD button,
// B is the back key, and in the menus the d-pad moves a focus that shows and A presses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "input/Keys.h"
#include "platform/Window.h"
#include "player/Player.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "register_game.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"
#include "store/Store.h"
#include "StartGame.h"
#include "widgets/Image.h"

using namespace eng;

namespace {

struct Gamepad : ::testing::Test {
    void start(const std::string& scene) {
        timeState() = TimeState{};
        keys::releaseAll();
        folder = std::filesystem::temp_directory_path() / ("hehua-gamepad-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        store = std::make_unique<Store>((folder / "store.db").string());
        runtime = std::make_unique<Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        runtime->useStore(store.get());
        world = &runtime->world();
        // The hidden window never has the focus, and SDL drops a controller's input for a game in
        // the background unless told otherwise.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        WindowSettings ws;
        ws.hidden = true;
        ws.vsync = false;
        ws.gamepadBindings = std::string(GAME_ASSET_DIR) + "/settings/gamepad.json";
        std::string error;
        auto opened = Window::open(*world, ws, error);
        ASSERT_TRUE(opened) << error;
        window = &runtime->attach(std::move(opened));
        renderer = &runtime->attach(std::make_unique<Renderer>(*world, RendererSettings{}));
        ASSERT_TRUE(renderer->ok()) << renderer->error();
        ASSERT_TRUE(startGame(*runtime, scene, &error)) << error;
        frames(3);
    }
    void TearDown() override {
        if (pad) SDL_JoystickClose(pad);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        runtime.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    void plug() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        frames(2);
    }
    void unplug() {
        SDL_JoystickClose(pad);
        pad = nullptr;
        SDL_JoystickDetachVirtual(device);
        device = -1;
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.0f / 60.0f);
    }
    void axis(SDL_GameControllerAxis a, float v) {
        SDL_JoystickSetVirtualAxis(pad, a, Sint16(v * 32767.0f));
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0); }
    void press(SDL_GameControllerButton b) {
        button(b, true);
        frames(2);
        button(b, false);
        frames(2);
    }
    SceneObject* at(const std::string& path) { return world->findByPath(path); }

    std::filesystem::path folder;
    std::unique_ptr<Store> store;
    std::unique_ptr<Runtime> runtime;
    World* world = nullptr;
    Window* window = nullptr;
    Renderer* renderer = nullptr;
    int device = -1;
    SDL_Joystick* pad = nullptr;
};

TEST_F(Gamepad, ComesAndGoesWhileTheGameRuns) {
    start("TestStage");
    EXPECT_EQ(window->gamepadsConnected(), 0);
    plug();
    EXPECT_EQ(window->gamepadsConnected(), 1);
    // Held when it goes, the stick lets go of the HUD's stick.
    axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
    frames(3);
    EXPECT_TRUE(UIYG::Move);
    unplug();
    EXPECT_EQ(window->gamepadsConnected(), 0);
    frames(2);
    EXPECT_FALSE(UIYG::Move);
    plug();
    EXPECT_EQ(window->gamepadsConnected(), 1);
}

TEST_F(Gamepad, SticksWalkAndTurnThePlayerAtOnce) {
    start("TestStage");
    plug();
    frames(30);
    at("/Player")->setRotation(Quat(Vec3(0.0f)));
    const Vec3 from = at("/Player")->position();
    axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);  // pushed up: ahead
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 1.0f);
    frames(3);
    EXPECT_TRUE(UIYG::Move);
    EXPECT_TRUE(UIRYG::Move);
    EXPECT_NEAR(UIYG::dir.z, -1.0f, 0.01f);
    frames(60);
    EXPECT_LT(at("/Player")->position().z, from.z - 1.0f);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0.1f);  // inside the dead zone: let go
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.0f);
    frames(2);
    EXPECT_FALSE(UIYG::Move);
    EXPECT_FALSE(UIRYG::Move);
}

TEST_F(Gamepad, ButtonsPressTheirHudButtonsAndBIsBack) {
    start("TestStage");
    plug();
    frames(40);
    ASSERT_EQ(Player::_Player->jum2, 2);
    press(SDL_CONTROLLER_BUTTON_A);  // the HUD's jump
    EXPECT_EQ(Player::_Player->jum2, 1);
    button(SDL_CONTROLLER_BUTTON_B, true);
    frames(1);
    EXPECT_TRUE(keys::isHeld(Key::Escape));
    button(SDL_CONTROLLER_BUTTON_B, false);
    frames(1);
    EXPECT_FALSE(keys::isHeld(Key::Escape));
}

TEST_F(Gamepad, TheDpadWalksTheMenuAndAPressesTheFocusedButton) {
    start("");
    plug();
    ASSERT_TRUE(at("/MainMenu/Stages")->activeInHierarchy());
    Image* first = at("/MainMenu/MenuStages")->getComponent<Image>();
    Image* settings = at("/MainMenu/MenuSettings")->getComponent<Image>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(settings, nullptr);
    const Vec4 plain = settings->color;
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // shows the focus on the first button
    EXPECT_NE(first->color, plain);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(settings->color, plain);     // the focus shows where it is
    EXPECT_EQ(first->color, plain);        // and nowhere else
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(at("/MainMenu/Settings")->activeInHierarchy());
    // B goes back, as Escape does.
    press(SDL_CONTROLLER_BUTTON_B);
    frames(2);
    EXPECT_FALSE(at("/MainMenu/Settings")->activeInHierarchy());
}

}  // namespace
