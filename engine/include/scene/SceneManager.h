#pragma once
// Scenes: loading scene files into the world, in single mode, at once or in the background.
//
// A load never leaves half a scene behind: the file (and every template it uses) is read,
// parsed and checked against reflection first; only a scene that is sound in every part replaces
// the current one. Errors name the file, the position or object path, the component and the field.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/FieldTypes.h"
#include "core/World.h"

namespace eng {

class Console;
struct SceneBlueprint;  // a parsed, checked scene or template, ready to be made

/// A background load. Reading, parsing and checking run on a worker thread; the objects are
/// made on the main thread at the start of a frame once activation is allowed. What the game
/// sees of the worker (progress, the end of reading) changes only at the start of a frame.
class AsyncLoad {
public:
    /// 0 to 0.9 while reading; stays at 0.9 while activation is held; 1 once the scene is active.
    float progress() const { return progress_.load(); }
    /// Active, failed or dropped: nothing more happens to this load.
    bool isDone() const { return done_.load(); }
    /// The worker has read and checked the scene (or found it faulty): from now on the load
    /// finishes at the start of the next frame in which activation is allowed.
    bool readingFinished() const { return ready_.load(); }
    bool failed() const { return failed_.load(); }
    /// The worker has been started (at the input phase after the request, when fewer loads
    /// read than the limit). Main thread only.
    bool workerStarted() const { return started_; }
    /// The worker thread is through; the game sees it from the next frame's start on.
    bool workerFinished() const { return workerDone_.load(); }
    /// A later request (a load at once, a requested load or a background load) made its scene
    /// active first, so this one was dropped without replacing it. isDone() is true, failed() false.
    bool dropped() const { return dropped_.load(); }
    std::string error() const;
    /// While false the loaded scene waits at 0.9 without replacing the current one.
    void setAllowActivation(bool allow) { allowActivation_.store(allow); }
    bool allowActivation() const { return allowActivation_.load(); }
    const std::string& sceneName() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> done_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> allowActivation_{true};
    std::atomic<bool> ready_{false};   // reading is seen as finished (set at a frame's start)
    std::atomic<bool> dropped_{false};
    std::atomic<float> workerProgress_{0.0f};  // what the worker has done so far
    std::atomic<bool> workerDone_{false};
    bool started_ = false;           // its worker has been started (main thread only)
    std::uint64_t serial_ = 0;       // order of the request among all loads
    std::int64_t startFrame_ = 0;    // index of the first frame that sees it
    mutable std::mutex mutex_;
    std::string error_;
    std::shared_ptr<SceneBlueprint> blueprint_;
    std::thread worker_;
};

/// What a field `AssetRef<SceneTemplate> spark;` names: a template file, made by
/// SceneManager::instantiate(spark, parent).
struct SceneTemplate {};

class SceneManager : public FrameModule {
public:
    /// `assetRoot` is the asset folder; every path the manager reads stays inside it.
    SceneManager(World& world, std::string assetRoot);
    ~SceneManager() override;

    /// Reads scenes/scenes.json: the scene list (the first entry is the first scene), the
    /// layer names and which layers touch only some others ("touchOnly": {"a": ["b", "c"]},
    /// by name). False with `error` set when it is missing or malformed.
    bool loadSceneList(std::string& error);
    /// A layer that touches only the layers listed (and they it), for the physics module.
    struct LayerTouch {
        int layer = 0;
        std::vector<int> touches;
    };
    const std::vector<LayerTouch>& layerTouches() const { return touches_; }
    const std::vector<std::string>& sceneNames() const { return scenes_; }
    std::string firstScene() const { return scenes_.empty() ? std::string() : scenes_.front(); }
    bool hasScene(const std::string& name) const;
    /// The scene loaded last ("" before any).
    const std::string& activeScene() const { return active_; }

    /// Loads at once in single mode: every object not kept across loads is destroyed, then the
    /// new scene is made and activated. On any error nothing changes; the error is logged and
    /// returned false. Not from inside a hook: use requestLoad there.
    bool loadScene(const std::string& name, std::string* error = nullptr);
    /// Loads in single mode at the start of the next frame (what the game's components use).
    void requestLoad(const std::string& name);
    /// Starts a background load; the returned handle reports its progress. At most
    /// kMaxLoadsInFlight loads are under way and read at once: one more drops the oldest (the
    /// newest request wins anyway), so thousands asked for in one frame cost no more than a few.
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    static constexpr size_t kMaxLoadsInFlight = 4;

    /// Makes a template's objects under `parent` (a root when null), the way a scene makes
    /// its own. Returns the template's root object, or nullptr with the error logged.
    /// Each template is read and checked once (again after the scene list is read).
    SceneObject* instantiate(const std::string& templatePath, SceneObject* parent = nullptr,
                             std::string* error = nullptr);
    SceneObject* instantiate(const AssetRef<SceneTemplate>& t, SceneObject* parent = nullptr,
                             std::string* error = nullptr) {
        return instantiate(t.path, parent, error);
    }

    /// Reads and checks a scene without making it (tests and tools use this).
    std::shared_ptr<SceneBlueprint> prepare(const std::string& name, std::string& error) const;

    /// Lockstep (for runs with a fixed frame time): a background load is seen to progress at
    /// fixed frames whatever the machine's speed: 0.1 at the first frame after it was asked for,
    /// reading finished at the second (kLockstepReadFrames), the frame waiting for the worker
    /// where it is behind. Off (the windowed game), each frame shows what the worker has done.
    void setLockstep(bool on) { lockstep_ = on; }
    bool lockstep() const { return lockstep_; }
    /// Where a scene's files may still be on their way (the web page fetches the later stages'
    /// files after its first frame): `arrived(name)` says how much of them is there, 0 to 1. A
    /// background load waits to read until it says 1, its progress moving up to 0.1 meanwhile;
    /// loadScene and lockstep runs do not wait. Unset: every file is there.
    void setFilesArrived(std::function<float(const std::string& scene)> arrived) { arrived_ = std::move(arrived); }
    static constexpr std::int64_t kLockstepReadFrames = 2;

    void onInput() override;

private:
    void activate(const std::string& name, const SceneBlueprint& bp, std::uint64_t serial);
    void publish(AsyncLoad& load);
    void startWorkers();
    void startWorker(AsyncLoad& load);
    std::unordered_map<std::string, std::shared_ptr<SceneBlueprint>> templates_;  // checked templates by path

    World& world_;
    std::string assetRoot_;
    std::vector<std::string> scenes_;
    std::vector<LayerTouch> touches_;
    std::string active_;
    std::string requested_;
    std::uint64_t requestedSerial_ = 0;
    std::uint64_t serial_ = 0;  // counts requests; the latest to arrive wins
    bool lockstep_ = false;
    std::function<float(const std::string&)> arrived_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;
};

/// The scene manager's console extension: `scene NAME`, a single-mode load in the background
/// as the game's own scene changes make it, run frame by frame until the scene is active.
void installSceneConsole(Console& console);

}  // namespace eng
