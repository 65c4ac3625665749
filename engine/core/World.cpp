// The world: objects, their components' hook lists, the frame and the edits made during it
// (the rule is in World.h).
// Sections: world and layers; objects; lifecycle (switching on and off, destruction in batches);
// the frame; routines and delayed calls; faults.

#include "core/World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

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
// How many entries of a hook list a walk fetches ahead of the hook it runs.
constexpr size_t kFetchAhead = 16;

// Routines waiting for a number of seconds wake once the scaled clock has reached their time.
// The clock is a sum of frame durations, so 50 frames of 0.02 s may land a hair below 1.0;
// this margin keeps such waits from slipping a frame.
constexpr double kWakeMargin = 1e-7;

// The steady clock does not jump when the system time is changed, so differences between two
// readings stay meaningful.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// One started coroutine. The entry owns the coroutine frame and has to destroy it by hand, since a
// coroutine handle does not free it.
struct World::RoutineEntry {
    Routine::Handle handle;
    Ref<Component> owner;
    // Compared but not dereferenced, so entries can still be matched to their owner without
    // resolving the reference.
    const Component* ownerKey;
    RoutineId id;
    // Set while the coroutine is executing. Its frame must not be destroyed then, so a stop from
    // inside sets finished and leaves the freeing for later.
    bool running = false;
    bool finished = false;
};

// ---- world and layers -------------------------------------------------------------------------

// Layer 0 is where every new object starts; the scene list names the others.
Layers::Layers() { names_[0] = "base"; }

// Returns a reference, so an index outside 0 to 31 needs the static empty string to refer to.
const std::string& Layers::name(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? names_[layer] : none;
}

void Layers::setName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) names_[layer] = name;
}

// Unnamed layers are skipped, so asking for an empty name gives -1; with duplicate names the
// lowest index wins.
int Layers::indexOf(const std::string& name) const {
    for (int i = 0; i < 32; ++i)
        if (!names_[i].empty() && names_[i] == name) return i;
    return -1;
}

World::World() {
    realStart_ = wallSeconds();
    modulesEpoch_ = nextModulesEpoch();
}

World::~World() {
    // Tear down without hooks reaching a half-destroyed world: disable and destroy every root,
    // the last first, in one batch (and again for any a hook made meanwhile).
    while (roots_.count()) {
        std::vector<SceneObject*> all;
        all.reserve(roots_.count());
        for (auto it = roots_.items.rbegin(); it != roots_.items.rend(); ++it)
            if (*it) all.push_back(it->get());
        destroyBatch(all);
    }
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
}

std::uint64_t World::nextModulesEpoch() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

void World::addModule(FrameModule* s) {
    modules_.push_back(s);
    modulesEpoch_ = nextModulesEpoch();
}

void World::cameraRendered(Component& camera) {
    for (auto* s : modules_) s->onCameraRendered(camera);
}

void World::removeModule(FrameModule* s) {
    modules_.erase(std::remove(modules_.begin(), modules_.end(), s), modules_.end());
    modulesEpoch_ = nextModulesEpoch();
}

// ---- objects ----------------------------------------------------------------------------------

SceneObject* World::createObject(const std::string& name, SceneObject* parent) {
    std::unique_ptr<SceneObject> o(new SceneObject(this, name));
    SceneObject* raw = o.get();
    link(std::move(o), parent);
    raw->activeApplied_ = raw->activeInHierarchy();
    return raw;
}

SceneObject* World::find(const std::string& name) const {
    std::vector<const SceneObject*> stack;
    for (auto it = roots_.items.rbegin(); it != roots_.items.rend(); ++it)
        if (*it) stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_ || o->destroyPending_ || o->destroyRequested_) continue;
        if (o->name_ == name) return const_cast<SceneObject*>(o);
        for (auto it = o->children_.items.rbegin(); it != o->children_.items.rend(); ++it)
            if (*it) stack.push_back(it->get());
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
            for (auto& r : roots_.items)
                if (r && r->name_ == part && !r->destroyPending_ && !r->destroyRequested_) {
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
    for (auto& r : roots_.items) {
        if (!r) continue;
        auto all = r->getComponentsInTree(kind, includeInactive);
        if (!all.empty()) return all.front();
    }
    return nullptr;
}

std::vector<SceneObject*> World::findWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    std::vector<SceneObject*> stack;
    for (auto it = roots_.items.rbegin(); it != roots_.items.rend(); ++it)
        if (*it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_ || o->destroyPending_ || o->destroyRequested_) continue;
        if (o->tag_ == tag) out.push_back(o);
        for (auto it = o->children_.items.rbegin(); it != o->children_.items.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    return out;
}

void World::destroy(SceneObject* object) {
    if (!object || object->destroyPending_ || object->destroyRequested_) return;
    // Hides the object from searches at once and makes a second request do nothing, while the
    // object itself lives until destroyPending() runs.
    object->destroyRequested_ = true;
    destroyObjects_.push_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    // Nothing marks the component as queued, so it may be listed twice; destroyPending() passes
    // over the second entry because its reference is empty by then.
    destroyComponents_.push_back(component);
}

void World::keepAcrossLoads(SceneObject* object) {
    // The root's handle is stored rather than the object's, so the whole tree around the object is
    // kept.
    if (object) keptRoots_.insert(object->root()->handle());
}

bool World::isKept(const SceneObject* object) const {
    // Looks at the ancestors too, so an object below a kept one counts as kept even if that one
    // has since been moved under another parent.
    for (const SceneObject* o = object; o; o = o->parent_)
        if (keptRoots_.count(o->handle())) return true;
    return false;
}

void World::destroyAllExceptKept() {
    if (refusedInPass("clearing the world for a scene load")) return;
    ++clears_;
    // A kept object that was carried under a scene object since (a player standing on a moving
    // platform) is lifted out first, keeping its world placement, so the load does not take it.
    std::vector<Ref<SceneObject>> carried;
    for (const Handle& h : keptRoots_) {
        auto* o = static_cast<SceneObject*>(HandleTable::resolve(h));
        if (o && o->parent_ && !keptRoots_.count(o->root()->handle())) carried.emplace_back(o);
    }
    for (auto& c : carried)
        if (SceneObject* o = c.get()) o->setParent(nullptr, true);
    std::vector<SceneObject*> doomed;
    for (auto& r : roots_.items)
        if (r && !keptRoots_.count(r->handle())) doomed.push_back(r.get());
    if (inPass()) {  // the check is off: each waits for the pass, after the lifts above
        for (SceneObject* o : doomed) destroyNow(o);
        return;
    }
    destroyBatch(doomed);
}

ObjectList& World::siblingsOf(SceneObject* object) {
    return object->parent_ ? object->parent_->children_ : roots_;
}

std::unique_ptr<SceneObject> World::unlink(SceneObject* object) {
    ObjectList& list = siblingsOf(object);
    std::unique_ptr<SceneObject> owned = list.take(object->siblingIndex_);
    list.settle();
    object->parent_ = nullptr;
    return owned;
}

void World::link(std::unique_ptr<SceneObject> object, SceneObject* parent) {
    object->parent_ = parent;
    ObjectList& list = parent ? parent->children_ : roots_;
    object->siblingIndex_ = static_cast<std::uint32_t>(list.items.size());
    list.items.push_back(std::move(object));
}

void World::destroyNow(SceneObject* object) {
    // One already being destroyed (a destroy hook of its own or of a descendant asking again)
    // is left to the destruction under way.
    if (!object || object->destroyPending_) return;
    if (inPass()) {
        object->destroyRequested_ = true;  // lookups skip it from now on
        heldEdits_.push_back({object, nullptr, true, false, true});
        return;
    }
    destroyBatch({object});
}

void World::destroyBatch(const std::vector<SceneObject*>& batch) {
    Pass pass(*this);
    // No object is freed before the sweep, so the pointers stay good through every hook.
    // Where each one sits is noted as it is done (tree edits are held until the pass ends, so
    // it stays so), and the objects are not read again until they are freed.
    struct Doomed {
        SceneObject* object;
        SceneObject* parent;
        std::uint32_t place;
    };
    std::vector<Doomed> doomed;
    doomed.reserve(batch.size());
    const bool kept = !keptRoots_.empty();
    for (SceneObject* o : batch) {
        if (!o || o->destroyPending_) continue;  // went with an ancestor earlier in the batch
        destroyHooks(o);
        o->sweep_ = true;
        if (kept) keptRoots_.erase(o->handle());
        doomed.push_back({o, o->parent_, o->siblingIndex_});
    }
    // Each doomed object leaves a hole in its parent's list (or the roots) and is freed with
    // everything below it; one under another doomed object goes with that one. The places are
    // all found before anything is freed.
    size_t tops = 0;
    for (const Doomed& d : doomed) {
        bool under = false;
        for (SceneObject* a = d.parent; a && !under; a = a->parent_) under = a->sweep_;
        if (!under) doomed[tops++] = d;
    }
    // The places noted stay good while holes are made; the lists settle once all are out.
    for (size_t i = 0; i < tops; ++i) (doomed[i].parent ? doomed[i].parent->children_ : roots_).take(doomed[i].place).reset();
    for (size_t i = 0; i < tops; ++i) (doomed[i].parent ? doomed[i].parent->children_ : roots_).settle();
}

void World::destroyHooks(SceneObject* object) {
    if (object->activeApplied_) {
        object->activeSelf_ = false;
        propagateActive(object, false);
    }
    object->destroyPending_ = true;
    if (!object->children_.count()) {  // the common case: nothing below it
        destroyComponentHooks(object);
        return;
    }
    // Destroy hooks, children before parents; a child destroyed earlier in the batch is done.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (auto& c : o->children_.items)
            if (c && !c->destroyPending_) {
                c->destroyPending_ = true;
                stack.push_back(c.get());
            }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) destroyComponentHooks(*it);
}

void World::destroyComponentHooks(SceneObject* o) {
    // By index: a hook may add components to the object, growing the list.
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->destroyPending_) continue;
        stopRoutines(c);
        if (!delayedCalls_.empty()) cancelCalls(c, "");
        if (c->enabledState_) disable(c);
        c->destroyPending_ = true;
        if (c->created_) guarded(c, "onDestroyed", [&] { c->onDestroyed(); });
    }
    for (auto* s : modules_) s->onObjectDestroyed(o);
}

// ---- lifecycle ----------------------------------------------------------------------------------
//
// The edit rule (see World.h): every walk below runs as a pass; while one is under way,
// re-parenting and destroyNow are held in heldEdits_ and applied, in the order asked, when the
// outermost pass ends. So a walk over children or components by index never sees its list shrink
// or move, and no object a hook runs on is freed under it.

bool World::refusedInPass(const char* what) {
    if (!editChecks_ || passDepth_ == 0) return false;
    log().error(std::string(what) + " refused: the world is in the middle of a pass");
    return true;
}

void World::applyHeldEdits() {
    if (applyingHeld_) return;  // a pass run by a held edit: its own edits join the list
    applyingHeld_ = true;
    for (size_t i = 0; i < heldEdits_.size(); ++i) {
        const HeldEdit e = heldEdits_[i];  // a copy: applying it may hold more
        SceneObject* o = e.object.get();
        if (!o || o->destroyPending_) continue;
        if (e.destroy) {
            destroyBatch({o});
        } else {
            SceneObject* parent = e.parent.get();
            if (!e.toRoot && !parent) continue;  // the new parent is gone
            reparentNow(o, parent, e.keepWorld);
        }
    }
    heldEdits_.clear();
    applyingHeld_ = false;
}

void World::reparent(SceneObject* object, SceneObject* parent, bool keepWorld) {
    if (inPass()) {
        heldEdits_.push_back({object, parent, false, parent == nullptr, keepWorld});
        return;
    }
    reparentNow(object, parent, keepWorld);
}

void World::reparentNow(SceneObject* o, SceneObject* parent, bool keepWorld) {
    if (parent == o->parent_) return;
    if (parent == o || (parent && parent->isChildOf(o))) {  // other edits held with it made a cycle
        log().warning("object \"" + o->path() + "\": cannot become a child of its own descendant");
        return;
    }
    const Vec3 wp = o->position();
    const Quat wr = o->rotation();
    const Vec3 ws = o->worldScale();
    link(unlink(o), parent);
    if (keepWorld) {
        o->setPosition(wp);
        o->setRotation(wr);
        // Scale is carried over axis by axis; a rotated, non-uniformly scaled parent would need
        // shear, which a local position-rotation-scale cannot hold.
        const Vec3 ps = parent ? parent->worldScale() : Vec3(1.0f);
        for (int i = 0; i < 3; ++i)
            if (std::abs(ps[i]) > 1e-9f) o->localScale_[i] = ws[i] / ps[i];
    }
    const bool active = o->activeSelf_ && (!parent || parent->activeApplied_);
    if (active != o->activeApplied_ && !o->destroyPending_) propagateActive(o, active);
}

void World::componentAttached(Component* c) {
    SceneObject* o = c->object_;
    if (!o->activeInHierarchy() || o->destroyPending_) return;
    Pass pass(*this);
    c->created_ = true;
    guarded(c, "onCreate", [&] { c->onCreate(); });
    if (c->enabled_ && !c->enabledState_ && o->activeInHierarchy()) enable(c);
}

void World::setActive(SceneObject* o, bool active) {
    // Switching on is refused while this object, or one below it, is being switched off: the
    // change would undo from inside a walk that is not finished. Switching off is always carried
    // out at once (an object may switch itself off from its own creation hook); a switch-on walk
    // it cuts short stops at its next step.
    if (active)
        for (auto& [s, on] : switching_)
            if (!on && (s == o || s->isChildOf(o))) {
                log().warning("object \"" + o->path() + "\": switching it on refused while it is being switched off");
                return;
            }
    o->activeSelf_ = active;
    if (o->destroyPending_) return;
    const bool shouldBe = active && (!o->parent_ || o->parent_->activeApplied_);
    if (shouldBe != o->activeApplied_) propagateActive(o, shouldBe);
}

void World::propagateActive(SceneObject* object, bool active) {
    // Components and children added by a hook during the walk join the ends of the lists and
    // were set up by their own creation; nothing can leave them until the pass ends. A switch-on
    // ends early when a hook switched the object off again (which cleared activeApplied_).
    Pass pass(*this);
    object->activeApplied_ = active;
    switching_.emplace_back(object, active);
    const size_t components = object->components_.size();
    for (size_t i = 0; i < components && object->activeApplied_ == active; ++i) {
        Component* c = object->components_[i].get();
        if (active) {
            if (c->destroyPending_) continue;
            if (!c->created_) {
                c->created_ = true;
                guarded(c, "onCreate", [&] { c->onCreate(); });
            }
            if (c->enabled_ && !c->enabledState_ && object->activeApplied_) enable(c);
        } else {
            stopRoutines(c);
            if (c->enabledState_) disable(c);
        }
    }
    const size_t children = object->children_.items.size();
    for (size_t i = 0; i < children && object->activeApplied_ == active; ++i) {
        SceneObject* ch = object->children_.items[i].get();
        if (!ch) continue;
        // A hook may have switched a later child already: that one is passed over.
        if (active ? ch->activeSelf_ && !ch->activeApplied_ && !ch->destroyPending_ : ch->activeApplied_)
            propagateActive(ch, active);
    }
    switching_.pop_back();
}

void World::setActiveTogether(const std::vector<std::pair<SceneObject*, bool>>& objects) {
    Pass pass(*this);
    std::vector<SceneObject*> turnedOn;
    for (auto& [o, active] : objects) {
        if (!o || o->activeSelf_ == active) continue;
        if (!active) {
            setActive(o, false);
            continue;
        }
        o->activeSelf_ = true;
        turnedOn.push_back(o);
    }
    // A hook may switch a later one off again (passed over) or on already (done).
    for (SceneObject* o : turnedOn)
        if (o->activeSelf_ && !o->activeApplied_ && !o->destroyPending_ && (!o->parent_ || o->parent_->activeApplied_))
            propagateActive(o, true);
}

void World::componentEnabledChanged(Component* c) {
    if (c->destroyPending_ || !c->object_->activeInHierarchy()) return;
    Pass pass(*this);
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
    guarded(c, "onEnabled", [&] { c->onEnabled(); });
    if (!c->enabledState_) return;  // disabled again from its own hook
    if (c->started_) {
        for (int l = 0; l < 4; ++l)
            if (c->hookMask_ & kListBits[l]) listAdd(l, c);
    } else if (!c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.emplace_back(c);
    }
}

void World::disable(Component* c) {
    c->enabledState_ = false;
    // Left before the hook runs, so a component disabled in the middle of a pass is not called
    // later in that pass.
    for (int l = 0; l < 4; ++l) listRemove(l, c);
    guarded(c, "onDisabled", [&] { c->onDisabled(); });
}

void World::listAdd(int l, Component* c) {
    if (c->listSlot_[l] >= 0) return;
    HookList& list = lists_[l];
    if (!list.walking && list.blanks > 32 && list.blanks * 2 > list.items.size()) compact(l);
    c->listSlot_[l] = static_cast<std::int32_t>(list.items.size());
    list.items.push_back(c);
}

void World::listRemove(int l, Component* c) {
    const std::int32_t slot = c->listSlot_[l];
    if (slot < 0) return;
    lists_[l].items[static_cast<size_t>(slot)] = nullptr;
    ++lists_[l].blanks;
    c->listSlot_[l] = -1;
}

void World::compact(int l) {
    HookList& list = lists_[l];
    if (!list.blanks || list.walking) return;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Component* c = list.items[r];
        if (!c) continue;
        c->listSlot_[l] = static_cast<std::int32_t>(w);
        list.items[w++] = c;
    }
    list.items.resize(w);
    list.blanks = 0;
}

void World::compactCrowded() {
    for (int l = 0; l < 4; ++l) {
        const HookList& list = lists_[l];
        if (list.blanks && list.blanks * 8 >= list.items.size()) compact(l);
    }
}

void World::runPendingStarts() {
    if (pendingStarts_.empty()) return;
    Pass pass(*this);
    // Starting may enable more components; they are started in this same call. A started one
    // joins the end of its hook lists.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->enabledState_) continue;  // re-queued when enabled again
        c->started_ = true;
        guarded(c, "onStart", [&] { c->onStart(); });
        if (c->enabledState_)
            for (int l = 0; l < 4; ++l)
                if (c->hookMask_ & kListBits[l]) listAdd(l, c);
    }
    pendingStarts_.clear();
}

void World::dispatchFault(Component* c, const char* hook) {
    try {
        throw;
    } catch (const std::exception& e) {
        reportFault(c, hook, e.what());
    } catch (...) {
        reportFault(c, hook, "unknown exception");
    }
}

template <void (Component::*Hook)()>
void World::dispatch(int l, const char* hook) {
    // The list holds started components only. Ones that join during the pass are past `n`; ones
    // that leave are blanked, never moved, until the end of a frame sweeps them out.
    HookList& list = lists_[l];
    Pass pass(*this);
    ++list.walking;
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        // Fetch the component a few hooks ahead: the walk knows the order, the memory does not.
        if (i + kFetchAhead < n) __builtin_prefetch(list.items[i + kFetchAhead]);
        Component* c = list.items[i];
        if (!c) continue;
        try {
            (c->*Hook)();
        } catch (...) {
            dispatchFault(c, hook);
        }
    }
    --list.walking;
}

// ---- the frame ----------------------------------------------------------------------------------

void World::frame(float seconds) {
    if (refusedInPass("running a frame")) return;
    TimeState& t = timeState();
    inFrame_ = true;
    t.unscaledDelta = seconds;
    // The pace holds: the slowest running one sets this frame's pace; each counts down by the
    // frame's length while the time scale lets time run (a pause keeps what is left), and ends
    // with less than a tenth of a millisecond left (what float sums of frame lengths miss by).
    t.pace = 1.0f;
    for (const PaceHold& h : t.holds) t.pace = std::min(t.pace, h.pace);
    if (t.scale > 0.0f && !t.holds.empty()) {
        for (PaceHold& h : t.holds) h.seconds -= seconds;
        t.holds.erase(std::remove_if(t.holds.begin(), t.holds.end(), [](const PaceHold& h) { return h.seconds <= 1e-4f; }),
                      t.holds.end());
    }
    t.delta = seconds * t.scale * t.pace;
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
        dispatch<&Component::onStep>(kListStep, "onStep");
        for (auto* s : modules_) s->onStep(t.fixedDelta);
        for (auto* s : modules_) s->onAfterStep();
        t.inFixedStep = false;
        t.delta = frameDelta;
    }
    if (steps == t.maxStepsPerFrame && stepAccumulator_ > t.fixedDelta) stepAccumulator_ = 0.0;
    if (stepAccumulator_ < 0.0) stepAccumulator_ = 0.0;

    runPendingStarts();
    dispatch<&Component::onFrame>(kListFrame, "onFrame");
    resumeRoutines(WaitKind::Seconds);
    fireDelayedCalls();
    dispatch<&Component::onLateFrame>(kListLate, "onLateFrame");
    for (auto* s : modules_) s->onBeforeRender();
    for (auto* s : modules_) s->onRender();
    for (auto* s : modules_) s->onGuiBegin();
    dispatch<&Component::onGuiPass>(kListGui, "onGuiPass");
    for (auto* s : modules_) s->onGuiEnd();
    resumeRoutines(WaitKind::EndOfFrame);
    for (auto* s : modules_) s->onEndOfFrame();
    destroyPending();

    ++frameIndex_;
    t.frameCount = frameIndex_;
    inFrame_ = false;
}

void World::destroyPending() {
    // Destroying may run hooks that destroy more; loop until nothing is left. The objects of one
    // round go in one batch, so each list they leave is swept once.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto objects = std::move(destroyObjects_);
        auto comps = std::move(destroyComponents_);
        destroyObjects_.clear();
        destroyComponents_.clear();
        std::vector<SceneObject*> batch;
        batch.reserve(objects.size());
        for (auto& r : objects)
            if (SceneObject* o = r.get()) batch.push_back(o);
        if (!batch.empty()) destroyBatch(batch);
        if (comps.empty()) continue;
        Pass pass(*this);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyPending_) continue;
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
    compactCrowded();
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
    Pass pass(*this);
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

// The owner must match as well as the id, so a component cannot stop another one's routine. An id
// that has ended or is unknown does nothing.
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

// Used when a component is destroyed or its object switched off; running routines are marked and
// their frames left alone, as in stopRoutine().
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
    // Checked when scheduling, so a misspelt name is logged at the call that made it. Among
    // overloads, one without parameters is enough.
    if (cls)
        for (const MethodInfo* m : cls->findMethods(method))
            if (m->params.empty()) found = true;
    if (!found) {
        log().error("delayed call: " + owner->kindName() + " on \"" + owner->object_->path() +
                    "\" has no method \"" + method + "\" without arguments");
        return;
    }
    // Even a delay of 0 waits for the next frame when asked for inside a frame, so a method that
    // reschedules itself cannot loop within one.
    delayedCalls_.push_back({owner, owner, method, timeState().time + delay, inFrame_ ? frameIndex_ + 1 : frameIndex_});
}

void World::cancelCalls(const Component* owner, const std::string& method) {
    std::erase_if(delayedCalls_, [&](const DelayedCall& d) {
        // An empty method name matches every call of this owner, which the destruction code relies
        // on.
        return d.ownerKey == owner && (method.empty() || d.method == method);
    });
}

bool World::hasPendingCall(const Component* owner, const std::string& method) const {
    // Calls whose owner is gone do not count, though they stay listed until fireDelayedCalls()
    // drops them.
    for (auto& d : delayedCalls_)
        if (d.ownerKey == owner && (method.empty() || d.method == method) && d.owner) return true;
    return false;
}

void World::fireDelayedCalls() {
    Pass pass(*this);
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
    // The same component, hook and message are logged once, so a fault repeated each frame does
    // not flood the log. The generation tells a new component from an earlier one that had the
    // same handle index.
    const std::string key = std::to_string(component ? component->handle().index : 0) + "/" +
                            std::to_string(component ? component->handle().generation : 0) + "/" + hook + "/" +
                            message;
    if (!reportedFaults_.insert(key).second) return;
    log().error("fault in \"" + where + "\" " + kind + "." + hook + ": " + message);
}

}  // namespace eng
