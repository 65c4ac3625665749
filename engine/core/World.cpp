#include "core/World.h"

#include <algorithm>
#include <chrono>

#include "core/Log.h"
#include "core/Reflection.h"
#include "core/Time.h"

namespace eng {

// [SECTION] index
//   world and layers
//   objects: create, find, destroy, keep
//   lifecycle: activation, enabling, hook lists, starts
//   the frame
//   routines and delayed calls
//   faults

namespace {
constexpr int kListStep = 0, kListFrame = 1, kListLate = 2, kListGui = 3;
constexpr std::uint32_t kListBits[4] = {kHookStep, kHookFrame, kHookLateFrame, kHookGui};

// Routines waiting for a number of seconds wake once the scaled clock has reached their time.
// The clock is a sum of frame durations, so 50 frames of 0.02 s may land a hair below 1.0;
// this margin keeps such waits from slipping a frame.
constexpr double kWakeMargin = 1e-7;

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

struct World::RoutineEntry {
    Routine::Handle handle;
    Ref<Component> owner;
    const Component* ownerKey;
    RoutineId id;
    bool running = false;
    bool finished = false;
};

// ---- world and layers -------------------------------------------------------------------------

// Layer 0 is where every new object starts; the scene list names the others.
Layers::Layers() { names_[0] = "base"; }

const std::string& Layers::name(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? names_[layer] : none;
}

void Layers::setName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) names_[layer] = name;
}

int Layers::indexOf(const std::string& name) const {
    for (int i = 0; i < 32; ++i)
        if (!names_[i].empty() && names_[i] == name) return i;
    return -1;
}

World::World() {
    realStart_ = wallSeconds();
}

World::~World() {
    // Tear down without hooks reaching a half-destroyed world: disable and destroy every root.
    while (!roots_.empty()) destroyNow(roots_.back().get());
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
}

void World::addModule(FrameModule* s) { modules_.push_back(s); }

void World::cameraRendered(Component& camera) {
    for (auto* s : modules_) s->onCameraRendered(camera);
}

void World::removeModule(FrameModule* s) {
    modules_.erase(std::remove(modules_.begin(), modules_.end(), s), modules_.end());
}

// ---- objects ----------------------------------------------------------------------------------

SceneObject* World::createObject(const std::string& name, SceneObject* parent) {
    std::unique_ptr<SceneObject> o(new SceneObject(this, name));
    SceneObject* raw = o.get();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(o));
    else
        roots_.push_back(std::move(o));
    return raw;
}

SceneObject* World::find(const std::string& name) const {
    std::vector<const SceneObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_ || o->destroyPending_ || o->destroyRequested_) continue;
        if (o->name_ == name) return const_cast<SceneObject*>(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

SceneObject* World::findByPath(const std::string& path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    size_t pos = 1;
    SceneObject* cur = nullptr;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        const std::string part = path.substr(pos, next - pos);
        if (part.empty()) return nullptr;
        SceneObject* found = nullptr;
        if (!cur) {
            for (auto& r : roots_)
                if (r->name_ == part && !r->destroyPending_ && !r->destroyRequested_) {
                    found = r.get();
                    break;
                }
        } else {
            found = cur->findChild(part);
        }
        if (!found) return nullptr;
        cur = found;
        pos = next + 1;
    }
    return cur;
}

Component* World::findComponent(const ClassInfo& kind, bool includeInactive) const {
    for (auto& r : roots_) {
        auto all = r->getComponentsInTree(kind, includeInactive);
        if (!all.empty()) return all.front();
    }
    return nullptr;
}

std::vector<SceneObject*> World::findWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    std::vector<SceneObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_ || o->destroyPending_ || o->destroyRequested_) continue;
        if (o->tag_ == tag) out.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

void World::destroy(SceneObject* object) {
    if (!object || object->destroyPending_ || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    destroyObjects_.push_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    destroyComponents_.push_back(component);
}

void World::keepAcrossLoads(SceneObject* object) {
    if (object) keptRoots_.insert(object->root()->handle());
}

bool World::isKept(const SceneObject* object) const {
    for (const SceneObject* o = object; o; o = o->parent_)
        if (keptRoots_.count(o->handle())) return true;
    return false;
}

void World::destroyAllExceptKept() {
    // A kept object that was carried under a scene object since (a player standing on a moving
    // platform) is lifted out first, keeping its world placement, so the load does not take it.
    std::vector<Ref<SceneObject>> carried;
    for (const Handle& h : keptRoots_) {
        auto* o = static_cast<SceneObject*>(HandleTable::resolve(h));
        if (o && o->parent_ && !keptRoots_.count(o->root()->handle())) carried.emplace_back(o);
    }
    for (auto& c : carried)
        if (SceneObject* o = c.get()) o->setParent(nullptr, true);
    std::vector<Ref<SceneObject>> doomed;
    for (auto& r : roots_)
        if (!keptRoots_.count(r->handle())) doomed.emplace_back(r.get());
    for (auto& d : doomed)
        if (SceneObject* o = d.get()) destroyNow(o);
}

std::unique_ptr<SceneObject> World::unlink(SceneObject* object) {
    auto& list = object->parent_ ? object->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    object->parent_ = nullptr;
    return owned;
}

void World::destroyNow(SceneObject* object) {
    // One already being destroyed (a destroy hook of its own or of a descendant asking again)
    // is left to the destruction under way, which would otherwise run on freed objects.
    if (!object || object->destroyPending_) return;
    destroyTree(object);
}

void World::destroyTree(SceneObject* object) {
    Ref<SceneObject> keep(object);
    if (object->activeInHierarchy()) {
        object->activeSelf_ = false;
        propagateActive(object, false);
        if (!keep) return;  // a disable hook destroyed it already
    }
    object->destroyPending_ = true;
    // Destroy hooks, children before parents.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        o->destroyPending_ = true;
        for (auto& c : o->children_) stack.push_back(c.get());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        // By index: a hook may add components to the object, growing the list.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            stopRoutines(c);
            cancelCalls(c, "");
            if (c->enabledState_) disable(c);
            c->destroyPending_ = true;
            if (c->created_) guarded(c, "onDestroyed", [&] { c->onDestroyed(); });
        }
        for (auto* s : modules_) s->onObjectDestroyed(o);
    }
    keptRoots_.erase(object->handle());
    if (keep) unlink(object).reset();
}

// ---- lifecycle ----------------------------------------------------------------------------------

void World::componentAttached(Component* c) {
    if (c->object_->activeInHierarchy() && !c->object_->destroyPending_) {
        Ref<Component> keep(c);
        c->created_ = true;
        guarded(c, "onCreate", [&] { c->onCreate(); });
        if (keep && c->enabled_ && c->object_->activeInHierarchy() && !c->enabledState_) enable(c);
    }
}

// The children as they are when a pass over them begins: a hook may re-parent or destroy some,
// which shifts the list; walking it by index would then pass over a sibling.
static std::vector<Ref<SceneObject>> childrenOf(const SceneObject* object) {
    std::vector<Ref<SceneObject>> out;
    out.reserve(object->childCount());
    for (size_t i = 0; i < object->childCount(); ++i) out.emplace_back(object->child(i));
    return out;
}

void World::propagateActive(SceneObject* object, bool active) {
    Ref<SceneObject> keep(object);
    if (active) {
        for (size_t i = 0; i < object->components_.size(); ++i) {
            if (!keep || !object->activeInHierarchy()) return;  // a hook switched it off again
            Component* c = object->components_[i].get();
            if (c->destroyPending_) continue;
            if (!c->created_) {
                c->created_ = true;
                guarded(c, "onCreate", [&] { c->onCreate(); });
                if (!keep || !object->activeInHierarchy()) return;
            }
            if (c->enabled_ && !c->enabledState_) enable(c);
        }
        for (auto& r : childrenOf(object)) {
            if (!keep || !object->activeInHierarchy()) return;
            SceneObject* ch = r.get();
            if (ch && ch->parent_ == object && ch->activeSelf_ && !ch->destroyPending_) propagateActive(ch, true);
        }
    } else {
        for (size_t i = 0; i < object->components_.size(); ++i) {
            Component* c = object->components_[i].get();
            stopRoutines(c);
            if (c->enabledState_) disable(c);
            if (!keep) return;
        }
        for (auto& r : childrenOf(object)) {
            SceneObject* ch = r.get();
            if (ch && ch->parent_ == object && ch->activeSelf_) propagateActive(ch, false);
            if (!keep) return;
        }
    }
}

void World::setActiveTogether(const std::vector<std::pair<SceneObject*, bool>>& objects) {
    std::vector<Ref<SceneObject>> turnedOn;
    for (auto& [o, active] : objects) {
        if (!o || o->activeSelf_ == active) continue;
        if (!active) {
            o->setActive(false);
            continue;
        }
        o->activeSelf_ = true;
        turnedOn.emplace_back(o);
    }
    // A hook may switch a later one off again, or destroy it; those are passed over.
    for (auto& r : turnedOn) {
        SceneObject* o = r.get();
        if (o && o->activeSelf_ && !o->destroyPending_ && (!o->parent_ || o->parent_->activeInHierarchy()))
            propagateActive(o, true);
    }
}

void World::componentEnabledChanged(Component* c) {
    if (c->destroyPending_ || !c->object_->activeInHierarchy()) return;
    if (c->enabled_ && !c->enabledState_) {
        if (!c->created_) {
            c->created_ = true;
            guarded(c, "onCreate", [&] { c->onCreate(); });
        }
        if (c->enabled_ && !c->enabledState_) enable(c);
    } else if (!c->enabled_ && c->enabledState_) {
        disable(c);
    }
}

void World::enable(Component* c) {
    c->enabledState_ = true;
    Ref<Component> keep(c);
    guarded(c, "onEnabled", [&] { c->onEnabled(); });
    if (!keep || !c->enabledState_) return;  // disabled again from its own hook
    for (int l = 0; l < 4; ++l)
        if (c->hookMask_ & kListBits[l]) listAdd(l, c);
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.emplace_back(c);
    }
}

void World::disable(Component* c) {
    c->enabledState_ = false;
    for (int l = 0; l < 4; ++l) listRemove(l, c);
    guarded(c, "onDisabled", [&] { c->onDisabled(); });
}

void World::listAdd(int l, Component* c) {
    if (c->listSlot_[l] >= 0) return;
    c->listSlot_[l] = static_cast<std::int32_t>(lists_[l].items.size());
    lists_[l].items.push_back(c);
}

void World::listRemove(int l, Component* c) {
    const std::int32_t slot = c->listSlot_[l];
    if (slot < 0) return;
    lists_[l].items[static_cast<size_t>(slot)] = nullptr;
    lists_[l].dirty = true;
    c->listSlot_[l] = -1;
    if (!iterating_) compact(l);
}

void World::compact(int l) {
    HookList& list = lists_[l];
    if (!list.dirty) return;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Component* c = list.items[r];
        if (!c) continue;
        c->listSlot_[l] = static_cast<std::int32_t>(w);
        list.items[w++] = c;
    }
    list.items.resize(w);
    list.dirty = false;
}

void World::runPendingStarts() {
    // Starting may enable more components; they are started in this same call.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->enabledState_) continue;  // re-queued when enabled again
        c->started_ = true;
        guarded(c, "onStart", [&] { c->onStart(); });
    }
    pendingStarts_.clear();
}

void World::dispatch(int l, const char* hook, void (Component::*fn)()) {
    // Only the components listed when the pass begins take part; ones enabled during the pass
    // wait for their start.
    ++iterating_;
    const size_t n = lists_[l].items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lists_[l].items[i];
        if (!c || !c->started_) continue;
        try {
            (c->*fn)();
        } catch (const std::exception& e) {
            reportFault(c, hook, e.what());
        } catch (...) {
            reportFault(c, hook, "unknown exception");
        }
    }
    --iterating_;
    if (!iterating_) compact(l);
}

// ---- the frame ----------------------------------------------------------------------------------

void World::frame(float seconds) {
    TimeState& t = timeState();
    inFrame_ = true;
    t.unscaledDelta = seconds;
    t.delta = seconds * t.scale;
    t.time += t.delta;
    t.realTime = wallSeconds() - realStart_;
    t.inFixedStep = false;

    for (auto* s : modules_) s->onInput();
    runPendingStarts();

    // Fixed steps: as many whole steps as the scaled time allows, at most maxStepsPerFrame; a
    // frame too long for that drops the rest rather than spiralling.
    stepAccumulator_ += t.delta;
    int steps = 0;
    const float frameDelta = t.delta;
    while (stepAccumulator_ + kWakeMargin >= t.fixedDelta && steps < t.maxStepsPerFrame) {
        stepAccumulator_ -= t.fixedDelta;
        ++steps;
        t.inFixedStep = true;
        t.delta = t.fixedDelta;
        t.fixedTime += t.fixedDelta;
        runPendingStarts();
        dispatch(kListStep, "onStep", &Component::onStep);
        for (auto* s : modules_) s->onStep(t.fixedDelta);
        for (auto* s : modules_) s->onAfterStep();
        t.inFixedStep = false;
        t.delta = frameDelta;
    }
    if (steps == t.maxStepsPerFrame && stepAccumulator_ > t.fixedDelta) stepAccumulator_ = 0.0;
    if (stepAccumulator_ < 0.0) stepAccumulator_ = 0.0;

    runPendingStarts();
    dispatch(kListFrame, "onFrame", &Component::onFrame);
    resumeRoutines(WaitKind::Seconds);
    fireDelayedCalls();
    dispatch(kListLate, "onLateFrame", &Component::onLateFrame);
    for (auto* s : modules_) s->onBeforeRender();
    for (auto* s : modules_) s->onRender();
    for (auto* s : modules_) s->onGuiBegin();
    dispatch(kListGui, "onGuiPass", &Component::onGuiPass);
    for (auto* s : modules_) s->onGuiEnd();
    resumeRoutines(WaitKind::EndOfFrame);
    for (auto* s : modules_) s->onEndOfFrame();
    destroyPending();

    ++frameIndex_;
    t.frameCount = frameIndex_;
    inFrame_ = false;
}

void World::destroyPending() {
    // Destroying may run hooks that destroy more; loop until nothing is left.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto objects = std::move(destroyObjects_);
        auto comps = std::move(destroyComponents_);
        destroyObjects_.clear();
        destroyComponents_.clear();
        for (auto& r : objects)
            if (SceneObject* o = r.get()) destroyTree(o);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            SceneObject* o = c->object_;
            stopRoutines(c);
            cancelCalls(c, "");
            if (c->enabledState_) disable(c);
            c->destroyPending_ = true;
            if (c->created_) guarded(c, "onDestroyed", [&] { c->onDestroyed(); });
            auto it = std::find_if(o->components_.begin(), o->components_.end(),
                                   [&](auto& p) { return p.get() == c; });
            if (it != o->components_.end()) o->components_.erase(it);
        }
    }
}

// ---- routines and delayed calls ----------------------------------------------------------------

RoutineId World::startRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    if (!owner->object_->activeInHierarchy() || owner->destroyPending_) {
        log().warning("routine not started: object \"" + owner->object_->path() + "\" is inactive");
        h.destroy();
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->handle = h;
    h.promise().world = this;
    entry->owner = owner;
    entry->ownerKey = owner;
    entry->id = nextRoutineId_++;
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    // Runs at once up to its first wait.
    e->running = true;
    h.resume();
    e->running = false;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            reportFault(e->owner.get(), "routine", ex.what());
        } catch (...) {
            reportFault(e->owner.get(), "routine", "unknown exception");
        }
        e->finished = true;
    }
    if (h.done()) e->finished = true;
    const RoutineId id = e->id;
    if (e->finished && e->handle) {
        e->handle.destroy();
        e->handle = nullptr;
    }
    return id;
}

// The first frame a wait may end on: the next one. Between frames (a routine started from a
// script), frameIndex() already names the next frame.
static std::int64_t nextFrameIndex(const World* w) {
    if (!w) return 0;
    return w->inFrame() ? w->frameIndex() + 1 : w->frameIndex();
}

void WaitSecondsAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    p.wakeTime = timeState().time + seconds;
    p.wakeFrame = nextFrameIndex(p.world);
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    p.wakeTime = 0.0;
    p.wakeFrame = nextFrameIndex(p.world);
}

void EndOfFrameAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::EndOfFrame;
    const World* w = p.world;
    // Asked for during the end-of-frame pass itself (or between frames): the next frame's end.
    p.wakeFrame = w ? w->frameIndex() : 0;
}

void World::resumeRoutines(WaitKind kind) {
    const double now = timeState().time;
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->finished || !e->handle) continue;
        auto& p = e->handle.promise();
        if (p.wait != kind) continue;
        if (frameIndex_ < p.wakeFrame) continue;
        if (kind == WaitKind::Seconds && now + kWakeMargin < p.wakeTime) continue;
        Component* owner = e->owner.get();
        if (!owner) {
            e->finished = true;
            continue;
        }
        p.wait = WaitKind::None;
        e->running = true;
        e->handle.resume();
        e->running = false;
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& ex) {
                // Through the reference: a routine may have destroyed its own component.
                reportFault(e->owner.get(), "routine", ex.what());
            } catch (...) {
                reportFault(e->owner.get(), "routine", "unknown exception");
            }
            e->finished = true;
        }
        if (e->handle.done()) e->finished = true;
        // A routine that asks for the end of this frame during the end-of-frame pass waits for
        // the next frame's.
        if (kind == WaitKind::EndOfFrame && p.wait == WaitKind::EndOfFrame) p.wakeFrame = frameIndex_ + 1;
    }
    // Sweep finished and stopped routines, keeping the start order of the rest.
    size_t w = 0;
    for (size_t r = 0; r < routines_.size(); ++r) {
        auto& e = routines_[r];
        if (e->finished && !e->running) {
            if (e->handle) e->handle.destroy();
            continue;
        }
        routines_[w++] = std::move(e);
    }
    routines_.resize(w);
}

void World::stopRoutine(Component* owner, RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id && e->ownerKey == owner) {
            e->finished = true;
            if (!e->running && e->handle) {
                e->handle.destroy();
                e->handle = nullptr;
            }
        }
}

void World::stopRoutines(const Component* owner) {
    for (auto& e : routines_)
        if (e->ownerKey == owner && !e->finished) {
            e->finished = true;
            if (!e->running && e->handle) {
                e->handle.destroy();
                e->handle = nullptr;
            }
        }
}

size_t World::routineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->finished) ++n;
    return n;
}

void World::callLater(Component* owner, const std::string& method, float delay) {
    const ClassInfo* cls = owner->classInfo();
    bool found = false;
    if (cls)
        for (const MethodInfo* m : cls->findMethods(method))
            if (m->params.empty()) found = true;
    if (!found) {
        log().error("delayed call: " + owner->kindName() + " on \"" + owner->object_->path() +
                    "\" has no method \"" + method + "\" without arguments");
        return;
    }
    delayedCalls_.push_back({owner, owner, method, timeState().time + delay, inFrame_ ? frameIndex_ + 1 : frameIndex_});
}

void World::cancelCalls(const Component* owner, const std::string& method) {
    std::erase_if(delayedCalls_, [&](const DelayedCall& d) {
        return d.ownerKey == owner && (method.empty() || d.method == method);
    });
}

bool World::hasPendingCall(const Component* owner, const std::string& method) const {
    for (auto& d : delayedCalls_)
        if (d.ownerKey == owner && (method.empty() || d.method == method) && d.owner) return true;
    return false;
}

void World::fireDelayedCalls() {
    const double now = timeState().time;
    // Take the due ones out first: a call may schedule more.
    std::vector<DelayedCall> due;
    std::erase_if(delayedCalls_, [&](DelayedCall& d) {
        if (!d.owner) return true;
        if (frameIndex_ < d.minFrame || now + kWakeMargin < d.due) return false;
        due.push_back(std::move(d));
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due < b.due; });
    for (auto& d : due) {
        Component* c = d.owner.get();
        if (!c) continue;
        const std::string hook = "delayed call " + d.method;
        guarded(c, hook.c_str(), [&] { reflection::call(*c->classInfo(), c, d.method, {}); });
    }
}

// ---- faults -------------------------------------------------------------------------------------

void World::reportFault(const Component* component, const std::string& hook, const std::string& message) {
    const std::string where = component && component->object_ ? component->object_->path() : std::string("?");
    const std::string kind = component ? component->kindName() : std::string("?");
    const std::string key = std::to_string(component ? component->handle().index : 0) + "/" +
                            std::to_string(component ? component->handle().generation : 0) + "/" + hook + "/" +
                            message;
    if (!reportedFaults_.insert(key).second) return;
    log().error("fault in \"" + where + "\" " + kind + "." + hook + ": " + message);
}

}  // namespace eng
