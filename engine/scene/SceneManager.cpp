#include "scene/SceneManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "SceneBlueprint.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/SceneObjectBind.h"
#include "assets/Assets.h"

namespace eng {

namespace {

// Makes the objects of a blueprint. Roots are made inactive and switched to their own flag
// only once every object, component and field is in place, so creation hooks see a whole scene.
class Maker {
public:
    // Works in three steps: create every object and component, set the fields, then switch the
    // roots on. The blueprint must outlive the call, since fields_ holds pointers into it.
    std::vector<SceneObject*> make(World& world, const std::vector<ObjectBlueprint>& roots, SceneObject* parent) {
        std::vector<SceneObject*> made;
        for (auto& r : roots) {
            SceneObject* o = world.createObject(r.name, parent);
            o->setActive(false);
            fill(world, o, r);
            made.push_back(o);
        }
        // Fields wait until all objects exist, because a reference may lead to an object or
        // component that is made later than the one holding it.
        for (auto& [bp, comp, field, value] : fields_) apply(comp, field, *value);
        std::vector<std::pair<SceneObject*, bool>> flags;
        for (size_t i = 0; i < roots.size(); ++i) flags.emplace_back(made[i], roots[i].active);
        world.setActiveTogether(flags);
        return made;
    }

private:
    void fill(World& world, SceneObject* o, const ObjectBlueprint& bp) {
        made_[&bp] = o;
        o->setTag(bp.tag);
        o->setLayer(bp.layer);
        o->setLocalPosition(bp.position);
        o->setLocalRotation(bp.rotation);
        o->setLocalScale(bp.scale);
        for (auto& cb : bp.components) {
            Component* c = o->addComponent(*cb.cls);
            if (!c) continue;
            c->setEnabled(cb.enabled);
            for (auto& [f, v] : cb.fields) fields_.push_back({&bp, c, f, &v});
        }
        for (auto& ch : bp.children) {
            SceneObject* child = world.createObject(ch.name, o);
            child->setActive(ch.active);  // under an inactive root: no hooks yet
            fill(world, child, ch);
        }
    }

    Value resolve(const PendingValue& pv) {
        if (auto* v = std::get_if<Value>(&pv.v)) return *v;
        if (auto* r = std::get_if<RefSpec>(&pv.v)) {
            // at() throws if the target was not made by this Maker; applyTo catches that and logs
            // it, and the field keeps the value it had.
            SceneObject* o = made_.at(r->target);
            if (r->component) return Value(Ref<Component>(o->getComponent(*r->component)));
            return Value(Ref<SceneObject>(o));
        }
        if (auto* l = std::get_if<std::vector<PendingValue>>(&pv.v)) {
            ValueList out;
            for (auto& e : *l) out.push_back(resolve(e));
            return Value(std::move(out));
        }
        if (auto* rs = std::get_if<RecordSettings>(&pv.v)) {
            // A record inside a list: made fresh, filled, and copied into the list by the setter.
            if (!rs->cls || !rs->cls->makeRecord) return Value();
            std::shared_ptr<void> record = rs->cls->makeRecord();
            for (auto& [sub, sv] : rs->fields) applyTo(record.get(), sub, *sv, rs->cls->name);
            // The returned RecordPtr carries only a raw address, so the record is kept here until
            // the Maker is gone, well after the setter has run.
            records_.push_back(record);
            return Value(RecordPtr{rs->cls, record.get()});
        }
        return Value();
    }

    void apply(Component* c, const FieldInfo* f, const PendingValue& pv) { applyTo(c, f, pv, c->kindName()); }

    void applyTo(void* self, const FieldInfo* f, const PendingValue& pv, const std::string& owner) {
        try {
            if (auto* rs = std::get_if<RecordSettings>(&pv.v)) {
                // Filled in place; a record held by pointer that holds none yet is made fresh.
                const Value view = f->get(self);
                if (view.type() == Value::Type::Record) {
                    for (auto& [sub, sv] : rs->fields) applyTo(view.asRecord().address, sub, *sv, owner);
                    return;
                }
                if (view.isNone()) f->set(self, resolve(pv));
                return;
            }
            f->set(self, resolve(pv));
        } catch (const std::exception& e) {
            // Types were checked while reading; a setter that refuses a value is reported.
            log().error("scene: " + owner + "." + f->name + ": " + e.what());
        }
    }

    struct FieldSet {
        const ObjectBlueprint* bp;
        Component* component;
        const FieldInfo* field;
        const PendingValue* value;
    };
    std::unordered_map<const ObjectBlueprint*, SceneObject*> made_;
    std::vector<FieldSet> fields_;
    std::vector<std::shared_ptr<void>> records_;  // records made for lists, alive until copied
};

// Takes a copy, so a worker thread never has to read the world's own layer table.
LayerNames layerNames(World& world) {
    LayerNames n;
    for (int i = 0; i < 32; ++i) n.names[i] = world.layers().name(i);
    return n;
}
// Reads and checks a scene of the list: the same for loads at once and the background worker,
// which works on copies of the list and the layer names.
std::shared_ptr<SceneBlueprint> readScene(const std::string& name, const std::vector<std::string>& scenes,
                                          const LayerNames& layers, std::string& error) {
    // The name becomes part of a path below, so separators are refused and the file sought lies
    // directly in "scenes/".
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        error = "scene name \"" + name + "\" is not a scene name";
        return nullptr;
    }
    // An empty list lets any name through, so scenes can be loaded before or without a scene list.
    if (!scenes.empty() && std::find(scenes.begin(), scenes.end(), name) == scenes.end()) {
        error = "scene \"" + name + "\" is not in the scene list";
        return nullptr;
    }
    return buildBlueprint("scenes/" + name + ".json", layers, error);
}
}  // namespace

std::string AsyncLoad::error() const {
    // The worker writes error_ under this mutex, and a caller may ask for it while the load is
    // still running.
    std::lock_guard lock(mutex_);
    return error_;
}

SceneManager::SceneManager(World& world, std::string assetRoot)
    : world_(world), assetRoot_(std::move(assetRoot)) {
    assets::setRoot(assetRoot_);
    sceneObjectClass();  // registered before any loader thread reads the registry
    world_.addModule(this);
}

SceneManager::~SceneManager() {
    for (auto& l : loads_)
        if (l->worker_.joinable()) l->worker_.join();
    world_.removeModule(this);
}

bool SceneManager::loadSceneList(std::string& error) {
    auto text = assets::readText("scenes/scenes.json", error);
    if (!text) return false;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(*text);
    } catch (const std::exception& e) {
        error = "scenes/scenes.json: " + std::string(e.what());
        return false;
    }
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        error = "scenes/scenes.json: expected {\"scenes\": [\"First\", ...]}";
        return false;
    }
    std::vector<std::string> names;
    for (auto& s : j["scenes"]) {
        if (!s.is_string()) {
            error = "scenes/scenes.json: scene names must be strings";
            return false;
        }
        names.push_back(s.get<std::string>());
    }
    if (j.contains("layers")) {
        if (!j["layers"].is_object()) {
            error = "scenes/scenes.json: \"layers\" must map numbers to names";
            return false;
        }
        for (auto& [k, v] : j["layers"].items()) {
            int index = -1;
            try {
                index = std::stoi(k);
            } catch (...) {
            }
            if (index < 0 || index > 31 || !v.is_string()) {
                error = "scenes/scenes.json: layer \"" + k + "\" must be 0..31 with a name";
                return false;
            }
            world_.layers().setName(index, v.get<std::string>());
        }
    }
    std::vector<LayerTouch> touches;
    if (j.contains("touchOnly")) {
        const auto& t = j["touchOnly"];
        if (!t.is_object()) {
            error = "scenes/scenes.json: \"touchOnly\" must map a layer's name to the names of the only layers it touches";
            return false;
        }
        auto layerOf = [&](const std::string& name, const std::string& where) {
            const int i = world_.layers().indexOf(name);
            if (i < 0) error = "scenes/scenes.json: \"touchOnly\": " + where + " \"" + name + "\" is not a named layer";
            return i;
        };
        for (auto& [k, v] : t.items()) {
            LayerTouch lt;
            if ((lt.layer = layerOf(k, "layer")) < 0) return false;
            if (!v.is_array()) {
                error = "scenes/scenes.json: \"touchOnly\": \"" + k + "\" must list layer names";
                return false;
            }
            for (auto& n : v) {
                if (!n.is_string()) {
                    error = "scenes/scenes.json: \"touchOnly\": \"" + k + "\" must list layer names";
                    return false;
                }
                const int other = layerOf(n.get<std::string>(), "the layer touched by \"" + k + "\",");
                if (other < 0) return false;
                lt.touches.push_back(other);
            }
            touches.push_back(std::move(lt));
        }
        // Touching goes both ways: a layer listed by another that has a list of its own lists it.
        for (const LayerTouch& a : touches)
            for (int b : a.touches)
                for (const LayerTouch& other : touches)
                    if (other.layer == b && std::find(other.touches.begin(), other.touches.end(), a.layer) == other.touches.end()) {
                        error = "scenes/scenes.json: \"touchOnly\": \"" + world_.layers().name(a.layer) + "\" touches \"" +
                                world_.layers().name(b) + "\", whose own list leaves it out";
                        return false;
                    }
    }
    touches_ = std::move(touches);
    scenes_ = std::move(names);
    templates_.clear();  // they were checked against the old layer names
    return true;
}

bool SceneManager::hasScene(const std::string& name) const {
    return std::find(scenes_.begin(), scenes_.end(), name) != scenes_.end();
}

std::shared_ptr<SceneBlueprint> SceneManager::prepare(const std::string& name, std::string& error) const {
    return readScene(name, scenes_, layerNames(const_cast<World&>(world_)), error);
}

void SceneManager::activate(const std::string& name, const SceneBlueprint& bp, std::uint64_t serial) {
    // The latest request wins: a background load asked for before this one is dropped, so it
    // cannot replace this scene when it is ready later (the stage gate's load held behind its
    // bar while a script's `scene` went ahead, say).
    for (auto& l : loads_) {
        if (l->serial_ >= serial || l->done_.load()) continue;
        l->dropped_.store(true);
        l->done_.store(true);
        log().info("background load of scene \"" + l->scene_ + "\" dropped: scene \"" + name +
                   "\" was asked for after it");
    }
    std::erase_if(loads_, [](const std::shared_ptr<AsyncLoad>& l) {
        if (!l->done_.load()) return false;
        if (l->worker_.joinable()) l->worker_.join();
        return true;
    });
    world_.destroyAllExceptKept();
    Maker().make(world_, bp.roots, nullptr);
    active_ = name;
    log().info("scene \"" + name + "\" loaded");
}

bool SceneManager::loadScene(const std::string& name, std::string* error) {
    std::string err;
    auto bp = prepare(name, err);
    if (!bp) {
        log().error("scene load failed: " + err);
        if (error) *error = err;
        return false;
    }
    activate(name, *bp, ++serial_);
    return true;
}

void SceneManager::requestLoad(const std::string& name) {
    requested_ = name;
    requestedSerial_ = ++serial_;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<AsyncLoad>();
    load->scene_ = name;
    load->serial_ = ++serial_;
    // The first frame whose input phase sees the load: the next one when asked for inside a frame.
    load->startFrame_ = world_.frameIndex() + (world_.inFrame() ? 1 : 0);
    // Too many under way (a recording asking for thousands in one frame): the oldest goes, as
    // the newest request wins anyway. A dropped load that has not begun reading never does.
    size_t inFlight = 0;
    for (const auto& l : loads_) inFlight += !l->done_.load();
    for (auto& l : loads_) {
        if (inFlight < kMaxLoadsInFlight) break;
        if (l->done_.load()) continue;
        l->dropped_.store(true);
        l->done_.store(true);
        --inFlight;
        log().once(LogLevel::Warning, "background loads dropped: more than " + std::to_string(kMaxLoadsInFlight) +
                                          " were asked for at once (the newest ones are kept)");
    }
    std::erase_if(loads_, [](const std::shared_ptr<AsyncLoad>& l) {
        if (!l->done_.load() || (l->worker_.joinable() && !l->workerDone_.load())) return false;
        if (l->worker_.joinable()) l->worker_.join();
        return true;
    });
    loads_.push_back(load);
    // Workers start at the next input phase, for the loads still kept then: a burst of
    // requests in one frame reads only the newest few, however fast the workers are.
    return load;
}

// Starts the workers of waiting loads, oldest first, while fewer than kMaxLoadsInFlight read.
void SceneManager::startWorkers() {
    size_t reading = 0;
    for (const auto& l : loads_) reading += l->started_ && !l->workerDone_.load();
    for (auto& l : loads_) {
        if (reading >= kMaxLoadsInFlight) break;
        if (l->started_ || l->done_.load()) continue;
        if (arrived_ && !lockstep_) {
            const float arrived = std::clamp(arrived_(l->scene_), 0.0f, 1.0f);
            if (arrived < 1.0f) {  // its files are still coming: it waits, the bar moving with them
                l->workerProgress_.store(0.1f * arrived);
                continue;
            }
        }
        startWorker(*l);
        ++reading;
    }
}

void SceneManager::startWorker(AsyncLoad& load) {
    load.started_ = true;
    AsyncLoad* raw = &load;
    // Reading and checking do not touch the world; the layer names are copied for the worker.
    LayerNames layers = layerNames(world_);
    std::vector<std::string> scenes = scenes_;
    auto work = [raw, layers, scenes] {
        raw->workerProgress_.store(0.1f);
        std::string err;
        std::shared_ptr<SceneBlueprint> bp = readScene(raw->scene_, scenes, layers, err);
        {
            std::lock_guard lock(raw->mutex_);
            raw->blueprint_ = bp;
            raw->error_ = err;
        }
        if (bp) raw->workerProgress_.store(0.9f);
        raw->workerDone_.store(true);
    };
    if constexpr (kBackgroundThreads) load.worker_ = std::thread(work);
    else work();  // no threads here: read now, shown from the next frame's start as ever
}

// Shows the game what the worker has done, at this frame's start. In lockstep the frame counts
// decide (waiting for the worker where it is behind), so a run looks the same on any machine.
void SceneManager::publish(AsyncLoad& l) {
    if (l.ready_.load()) return;
    if (!lockstep_) {
        const bool done = l.workerDone_.load();  // read first: the progress is final once it is set
        l.progress_.store(l.workerProgress_.load());
        if (done) l.ready_.store(true);
        return;
    }
    const std::int64_t framesSeen = world_.frameIndex() - l.startFrame_ + 1;
    if (framesSeen < kLockstepReadFrames) {
        l.progress_.store(0.1f);
        return;
    }
    if (!l.started_) startWorker(l);  // (its turn comes at a fixed frame all the same)
    if (l.worker_.joinable()) l.worker_.join();
    l.progress_.store(l.workerProgress_.load());
    l.ready_.store(true);
}

void SceneManager::onInput() {
    if (!requested_.empty()) {
        const std::string name = std::exchange(requested_, {});
        std::string err;
        if (auto bp = prepare(name, err)) activate(name, *bp, requestedSerial_);
        else log().error("scene load failed: " + err);
    }
    startWorkers();
    for (size_t i = 0; i < loads_.size();) {
        // A copy: activation runs hooks that may start loads and grow `loads_`.
        const std::shared_ptr<AsyncLoad> l = loads_[i];
        if (l->done_.load()) {  // dropped by a later request
            if (l->worker_.joinable()) l->worker_.join();
            loads_.erase(loads_.begin() + static_cast<long>(i));
            continue;
        }
        publish(*l);
        if (!l->ready_.load()) {
            ++i;
            continue;
        }
        std::shared_ptr<SceneBlueprint> bp;
        std::string err;
        {
            std::lock_guard lock(l->mutex_);
            bp = l->blueprint_;
            err = l->error_;
        }
        if (!bp) {
            if (l->worker_.joinable()) l->worker_.join();
            log().error("scene load failed: " + err);
            l->failed_.store(true);
            l->done_.store(true);
            loads_.erase(loads_.begin() + static_cast<long>(i));
            continue;
        }
        if (!l->allowActivation_.load()) {
            ++i;  // held at 0.9
            continue;
        }
        if (l->worker_.joinable()) l->worker_.join();
        loads_.erase(std::find(loads_.begin(), loads_.end(), l));
        activate(l->scene_, *bp, l->serial_);
        l->progress_.store(1.0f);
        l->done_.store(true);
        i = 0;  // activation may have dropped or added loads
    }
}

SceneObject* SceneManager::instantiate(const std::string& templatePath, SceneObject* parent, std::string* error) {
    std::string err;
    std::shared_ptr<SceneBlueprint>& bp = templates_[templatePath];
    if (!bp) bp = buildBlueprint(templatePath, layerNames(world_), err);
    if (bp && bp->roots.size() != 1) err = templatePath + ": a template holds exactly one root object";
    if (!bp || bp->roots.size() != 1) {
        templates_.erase(templatePath);
        log().error("template failed: " + err);
        if (error) *error = err;
        return nullptr;
    }
    // Creation hooks may instantiate too, which may move the map's entries: hold this one.
    const std::shared_ptr<SceneBlueprint> kept = bp;
    return Maker().make(world_, kept->roots, parent).front();
}

}  // namespace eng
