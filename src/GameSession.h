#pragma once
// GameSession: one running game: the world, its scene manager and every engine module that takes
// part in the frame, wired the same way for the desktop game, the headless runner and the tests.
#include <memory>
#include <string>
#include <vector>

#include "core/World.h"
#include "scene/SceneManager.h"

namespace eng {
class Console;
}

class GameSession {
public:
    /// Registers the game's classes, makes the world and the modules, and reads the scene list
    /// from `assetRoot`. ok() tells whether the scene list could be read.
    explicit GameSession(const std::string& assetRoot);
    ~GameSession();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    eng::World& world() { return *world_; }
    eng::SceneManager& scenes() { return *scenes_; }
    /// The asset folder the session reads from.
    const std::string& assetRoot() const { return assetRoot_; }

    /// Loads a scene (the first one when `name` is empty) in single mode.
    bool start(const std::string& name, std::string* error = nullptr);

    /// Adds every module's console commands and built-ins.
    static void installConsole(eng::Console& console);

private:
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<eng::SceneManager> scenes_;
    // Engine modules that are frame subsystems (physics, input, widgets, ...), made after the
    // world and destroyed before it.
    std::vector<std::unique_ptr<eng::FrameModule>> modules_;
    std::string error_;
    std::string assetRoot_;
};
