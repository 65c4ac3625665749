// The scene manager's console commands: `scene NAME`.
#include <chrono>
#include <thread>

#include "console/Console.h"
#include "core/World.h"
#include "scene/SceneManager.h"

namespace eng {

namespace {

// Loads in single mode in the background, as the game's own scene changes do, and runs frames
// until the scene is active. Frames wait for the reading to finish, so a scene arrives after the
// same number of frames on every run.
void scene(Console& c, CommandArgs& args) {
    using Clock = std::chrono::steady_clock;
    const std::string name = args.word("a scene name");
    args.end();
    SceneManager* scenes = c.world().module<SceneManager>();
    if (!scenes) throw ScriptError("scene " + name + ": no scene manager is running");
    if (!scenes->sceneNames().empty() && !scenes->hasScene(name)) {
        std::string list;
        for (const std::string& s : scenes->sceneNames()) list += (list.empty() ? "" : ", ") + s;
        throw ScriptError("expected a scene of the scene list (" + list + "); found \"" + name + "\"");
    }
    auto load = scenes->loadSceneAsync(name);
    // Waiting for the reader first makes the scene arrive after the same number of frames on
    // every run, however slow the machine.
    const auto read = [&] { return load->workerFinished() || load->isDone(); };
    const auto readBy = Clock::now() + std::chrono::seconds(30);
    while (!read() && Clock::now() < readBy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    std::int64_t ran = 0;
    while (!load->isDone()) {
        if (Clock::now() > giveUp)
            throw ScriptError("expected scene \"" + name + "\" to be active; found it still loading after " +
                              std::to_string(ran) + " frames");
        c.runFrames(1);
        ++ran;
        if (!load->isDone() && !read()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (load->failed()) throw ScriptError("expected scene \"" + name + "\" to load; found: " + load->error());
}

}  // namespace

void installSceneConsole(Console& console) { console.addCommand("scene", scene); }

}  // namespace eng
