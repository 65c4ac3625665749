#pragma once
// The runtime: one running game's world and the engine modules that take part in its frames,
// made and torn down in one fixed order, the same way for the app, the tests and the benchmarks.
//
//     eng::Runtime rt(assetRoot, &registerGameTypes);   // the game's one registration hook
//     if (!rt.ok()) fail(rt.error());                   // the scene list could not be read
//     rt.useStore(&store);                              // optional: the durable store
//     rt.start("Main");                                 // single-mode load of a scene
//     rt.world().frame(1.0f / 60.0f);
//     rt.world().module<eng::WidgetsModule>()->queueDown({10, 10});
//
// Made, in this order (each module joins the world's phases in the order it was added):
//   1. the engine's types, then the game's hook, once a process (reflection is process-wide)
//   2. the world
//   3. the main-thread queue (callbacks posted by other threads run first in the input phase)
//   4. the scene manager (pending loads, in the input phase)
//   5. input (keys and the console's key commands)
//   6. physics (the fixed steps and their contact callbacks)
//   7. widgets (queued pointer input is routed in the input phase)
//   8. the render scene (the world's cameras, lights and renderers; no GL)
//   9. the simulated ad network (settings/ads.json; its events are handed over in the input phase)
//  10. sound (no output until the app opens one: a device, or a WAV file of the mix)
//  11. modules the app attaches: the platform window, then the renderer (window builds only)
// Torn down in reverse: first every object (their destroy hooks still find every module), then
// the attached modules from the last to the first, then 10 to 3, then the world. The store is
// never owned: it outlives the runtime that uses it.
//
// Console extensions: an engine module that adds commands or built-ins offers one function,
// install<Module>Console(Console&), declared in its public header and defined beside its
// commands (the widget toolkit's lives in widgetscript/, as the toolkit does not know the
// console). installConsole() is the one place that calls them, so a console is set up in one call.
#include <memory>
#include <string>
#include <vector>

#include "core/World.h"

namespace eng {

class AudioSystem;
class Console;
class InputFrame;
class MainThreadQueue;
class PhysicsWorld;
class RenderScene;
class SceneManager;
class Store;
class WidgetsModule;
namespace adnet {
class SimulatedAdNetwork;
}

class Runtime {
public:
    /// Registers the types (the game's through `registerGame`, which may be null), makes the world
    /// and the modules, and reads the scene list from `assetRoot` (skipped when `assetRoot` is
    /// empty: a world built in code). ok() tells whether the scene list could be read.
    explicit Runtime(std::string assetRoot, void (*registerGame)() = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    World& world() { return *world_; }
    SceneManager& scenes() { return *scenes_; }
    InputFrame& input() { return *input_; }
    PhysicsWorld& physics() { return *physics_; }
    WidgetsModule& widgets() { return *widgets_; }
    RenderScene& renderScene() { return *renderScene_; }
    MainThreadQueue& mainThread() { return *mainThread_; }
    adnet::SimulatedAdNetwork& adNetwork() { return *adNetwork_; }
    AudioSystem& audio() { return *audio_; }
    const std::string& assetRoot() const { return assetRoot_; }

    /// Loads a scene (the first one when `name` is empty) in single mode.
    bool start(const std::string& name, std::string* error = nullptr);

    /// The store the world's components read and write (world.module<Store>()); null: none.
    void useStore(Store* store);

    /// Hands a module made by the app (the window, the renderer) to the runtime, which keeps it
    /// until its own teardown. The module has joined the world already.
    template <class T>
    T& attach(std::unique_ptr<T> module) {
        T& ref = *module;
        attached_.push_back(std::move(module));
        return ref;
    }

    /// Destroys every object at once, while every module is still there (the first step of the
    /// teardown; the app calls it before it takes a window's context away).
    void destroyObjects();

    /// Adds every engine module's console commands and built-ins.
    static void installConsole(Console& console);
    /// Registers the engine's types and then calls `registerGame` (each once a process).
    static void registerTypes(void (*registerGame)() = nullptr);

private:
    std::string assetRoot_;
    std::string error_;
    std::unique_ptr<World> world_;
    std::unique_ptr<MainThreadQueue> mainThread_;
    std::unique_ptr<InputFrame> input_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<WidgetsModule> widgets_;
    std::unique_ptr<RenderScene> renderScene_;
    std::unique_ptr<adnet::SimulatedAdNetwork> adNetwork_;
    std::unique_ptr<AudioSystem> audio_;
    std::vector<std::unique_ptr<FrameModule>> attached_;
    Store* store_ = nullptr;
};

}  // namespace eng
