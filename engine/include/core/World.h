#pragma once
// The world: the root objects, the loop's passes, routines, delayed calls and deferred destruction.
//
// One frame, in order:
//   1. input (modules' onInput: callbacks posted to the main-thread queue from other threads
//      (core/MainThread.h), pending scene loads, platform events)
//   2. zero or more fixed steps; each: per-step hooks, one physics step, contact callbacks
//   3. per-frame hooks
//   4. due routines, then due delayed calls
//   5. after-frame hooks
//   6. rendering (modules' onRender, then onCameraRendered per camera: image effects)
//   7. the immediate-mode GUI pass (onGuiPass hooks, between the modules' onGuiBegin and onGuiEnd)
//   8. routines waiting for the end of the frame
//   9. deferred destruction
// Components that become enabled during a frame are started before their first step or frame
// hook; the passes of the frame that made them do not reach them.
//
// Edits during a pass. A pass is a walk the world makes over its lists or its tree: a hook pass
// (3, 5, 7 and the per-step hooks), the starts, the routines and delayed calls, switching an
// object on or off, and destroying objects. Whatever a hook does, the walk under way stays valid:
//   - a component enabled or added joins the end of its hook lists when it starts (enabled again
//     after its start: at once); the pass under way does not reach it;
//   - a component disabled or destroyed is blanked in its lists at once and swept out later;
//   - switching an object off runs its disable hooks at once, and lookups stop finding it;
//     switching an object on while it (or one below it) is still being switched off is refused
//     (one log line); switching off always goes through, cutting short a switch-on under way;
//   - re-parenting and destroyNow wait until the outermost pass ends, then run in the order asked;
//   - destroy() waits for the end of the frame, as always; lookups skip the object at once;
//   - other nested edits (running a frame, clearing the world for a scene load) are refused by a
//     check that is on in debug builds (setEditChecks).
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Random.h"
#include "core/Assert.h"
#include "core/SceneObject.h"

namespace eng {

struct ClassInfo;

/// An engine module that takes part in the frame (input, physics, scene loading, widgets,
/// rendering). Each hook is named after the phase of the frame it runs in; the world calls the
/// modules of a phase in the order they were added.
class FrameModule {
public:
    virtual ~FrameModule() = default;
    /// Phase 1, the start of the frame: platform events, pending scene loads.
    virtual void onInput() {}
    /// Phase 2, each fixed step after its per-step hooks: advance by `seconds` (the physics step).
    virtual void onStep(float /*seconds*/) {}
    /// Phase 2, after each fixed step: contact and trigger callbacks.
    virtual void onAfterStep() {}
    /// Phase 6, before any module renders (after every after-frame hook).
    virtual void onBeforeRender() {}
    /// Phase 6: draw every camera.
    virtual void onRender() {}
    /// Phase 6, after `camera` (a camera component) has drawn its picture: image effects.
    virtual void onCameraRendered(Component& /*camera*/) {}
    /// Phase 7, around the immediate-mode GUI hooks.
    virtual void onGuiBegin() {}
    virtual void onGuiEnd() {}
    /// Phase 8, after the routines waiting for the end of the frame, before deferred destruction.
    virtual void onEndOfFrame() {}
    /// An object is about to be destroyed (its components have been disabled already).
    virtual void onObjectDestroyed(SceneObject*) {}
};

/// Named layers 0..31.
class Layers {
public:
    Layers();
    const std::string& name(int layer) const;
    void setName(int layer, const std::string& name);
    /// -1 when no layer has that name.
    int indexOf(const std::string& name) const;

private:
    std::string names_[32];
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects ----------------------------------------------------------------------------
    /// A new active object (under `parent`, or a root).
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
    /// Marks for destruction at the end of the frame (children go with it).
    void destroy(SceneObject* object);
    void destroy(Component* component);
    /// Destroys at once, running the disable and destroy hooks (asked for inside a pass: when the
    /// pass ends). The loop uses it for scene loads.
    void destroyNow(SceneObject* object);
    /// Marks the root of `object` to survive single-mode scene loads. A kept object carried under
    /// another root later (re-parented) is lifted out to a root of its own before a load.
    void keepAcrossLoads(SceneObject* object);
    bool isKept(const SceneObject* object) const;
    /// Destroys every root object that is not kept (single-mode scene load).
    void destroyAllExceptKept();
    /// How many times destroyAllExceptKept has cleared the world: input made before a clear was
    /// meant for what it took away.
    std::uint64_t clears() const { return clears_; }

    size_t rootCount() const { return roots_.count(); }
    SceneObject* rootAt(size_t i) const {
        ENG_ASSERT(i < roots_.count(), "root index past the last root");
        return roots_.at(i, inPass());
    }
    /// First active object with that name, depth first over the roots.
    SceneObject* find(const std::string& name) const;
    /// "/Root/Child" from a root (inactive objects included); nullptr when it leads nowhere.
    SceneObject* findByPath(const std::string& path) const;
    /// First object, depth first over the roots, carrying a component of the kind.
    Component* findComponent(const ClassInfo& kind, bool includeInactive = true) const;
    template <class T>
    T* findComponent(bool includeInactive = true) const;
    std::vector<SceneObject*> findWithTag(const std::string& tag) const;

    // --- the loop ---------------------------------------------------------------------------
    /// Runs one whole frame that lasted `seconds` (before time scaling).
    void frame(float seconds);
    /// Adds an engine module to the frame; the world does not own it.
    void addModule(FrameModule* module);
    void removeModule(FrameModule* module);
    /// The first module of type T added to this world, or nullptr.
    template <class T>
    T* module() const;
    /// Tells every module that `camera` has rendered (the renderer calls it per camera).
    void cameraRendered(Component& camera);
    /// Index of the frame being run (0 for the first).
    std::int64_t frameIndex() const { return frameIndex_; }
    bool inFrame() const { return inFrame_; }
    /// A pass is walking the world's lists or tree (tree edits are held until it ends).
    bool inPass() const { return passDepth_ > 0; }
    /// Refuse (with a log line) edits that no pass may make, such as running a frame from a hook.
    /// On by default in debug builds.
    void setEditChecks(bool on) { editChecks_ = on; }

    Layers& layers() { return layers_; }
    Random& random() { return random_; }

    /// Logs a fault of a hook once per component, hook and message.
    void reportFault(const Component* component, const std::string& hook, const std::string& message);
    /// Runs `fn` as hook `hook` of `component`, catching and reporting what it throws.
    template <class F>
    void guarded(Component* component, const char* hook, F&& fn);

    // --- routines and delayed calls (used through Component) ---------------------------------
    RoutineId startRoutine(Component* owner, Routine routine);
    void stopRoutine(Component* owner, RoutineId id);
    void stopRoutines(const Component* owner);
    size_t routineCount() const;
    void callLater(Component* owner, const std::string& method, float delay);
    void cancelCalls(const Component* owner, const std::string& method);
    bool hasPendingCall(const Component* owner, const std::string& method) const;

    /// Sets the own active flag of each object, all of them before any hook runs, so that the
    /// creation hooks of the first see the others active (the scene loader's last step).
    void setActiveTogether(const std::vector<std::pair<SceneObject*, bool>>& objects);

    /// Lifecycle, used by SceneObject and Component.
    void componentEnabledChanged(Component* component);
    void componentAttached(Component* component);

private:
    friend class SceneObject;
    // A hook list in the order its components joined; a removed one leaves a blank that walks
    // pass over. Blanks are swept out at the end of the frame once they reach an eighth of the
    // list (or when they outnumber entries as one joins), so removal costs the same in any world
    // and a sweep's cost is spread over the removals that made it.
    struct HookList {
        std::vector<Component*> items;
        std::uint32_t blanks = 0;
        int walking = 0;
    };
    // Counts the passes under way; the outermost one applies the held tree edits when it ends.
    struct Pass {
        explicit Pass(World& w) : world(w) { ++world.passDepth_; }
        ~Pass() {
            if (--world.passDepth_ == 0) world.applyHeldEdits();
        }
        World& world;
    };
    struct HeldEdit {
        Ref<SceneObject> object;
        Ref<SceneObject> parent;  // re-parenting: the new parent (empty with toRoot)
        bool destroy = false;
        bool toRoot = false;
        bool keepWorld = true;
    };
    struct RoutineEntry;
    struct DelayedCall {
        Ref<Component> owner;
        const Component* ownerKey;
        std::string method;
        double due;
        std::int64_t minFrame;
    };

    void setActive(SceneObject* object, bool active);
    void propagateActive(SceneObject* object, bool active);
    void reparent(SceneObject* object, SceneObject* parent, bool keepWorld);
    void reparentNow(SceneObject* object, SceneObject* parent, bool keepWorld);
    void applyHeldEdits();
    bool refusedInPass(const char* what);
    void enable(Component* c);
    void disable(Component* c);
    void listAdd(int list, Component* c);
    void listRemove(int list, Component* c);
    void compact(int list);
    void compactCrowded();
    template <void (Component::*Hook)()>
    void dispatch(int list, const char* hook);
    void dispatchFault(Component* c, const char* hook);
    void runPendingStarts();
    void resumeRoutines(WaitKind kind);
    void fireDelayedCalls();
    void destroyPending();
    /// Destroys each object of `batch` with its children: disable and destroy hooks object by
    /// object, then every one leaves its parent's list in one sweep and is freed.
    void destroyBatch(const std::vector<SceneObject*>& batch);
    void destroyHooks(SceneObject* object);
    void destroyComponentHooks(SceneObject* object);
    ObjectList& siblingsOf(SceneObject* object);
    std::unique_ptr<SceneObject> unlink(SceneObject* object);
    void link(std::unique_ptr<SceneObject> object, SceneObject* parent);

    ObjectList roots_;
    std::vector<FrameModule*> modules_;
    // Changes (from a counter shared by all worlds) whenever modules_ does, so that a lookup
    // remembered for one world and list is never taken for another.
    std::uint64_t modulesEpoch_ = 0;
    std::uint64_t clears_ = 0;
    static std::uint64_t nextModulesEpoch();
    HookList lists_[4];
    int passDepth_ = 0;
    bool applyingHeld_ = false;
#ifdef NDEBUG
    bool editChecks_ = false;
#else
    bool editChecks_ = true;
#endif
    std::vector<HeldEdit> heldEdits_;
    std::vector<std::pair<SceneObject*, bool>> switching_;  // activation walks under way, and to what
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    RoutineId nextRoutineId_ = 1;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<Ref<SceneObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::set<Handle> keptRoots_;
    std::set<std::string> reportedFaults_;
    Layers layers_;
    Random random_;
    double stepAccumulator_ = 0.0;
    std::int64_t frameIndex_ = 0;
    bool inFrame_ = false;
    double realStart_ = 0.0;
};

template <class T>
T* World::findComponent(bool includeInactive) const {
    for (auto& r : roots_.items)
        if (r)
            if (T* t = r->getComponentInTree<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* World::module() const {
    // Components ask for their module on every switch on and off: the last answer for T is
    // kept until this world's modules change.
    struct Last {
        const World* world = nullptr;
        std::uint64_t epoch = 0;
        T* found = nullptr;
    };
    thread_local Last last;
    if (last.world == this && last.epoch == modulesEpoch_) return last.found;
    T* found = nullptr;
    for (FrameModule* m : modules_)
        if ((found = dynamic_cast<T*>(m))) break;
    last = {this, modulesEpoch_, found};
    return found;
}

template <class F>
void World::guarded(Component* component, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        reportFault(component, hook, e.what());
    } catch (...) {
        reportFault(component, hook, "unknown exception");
    }
}

}  // namespace eng
