// Animation controllers: reading a controller file into states, clips and transitions, and the
// AnimationControl component that plays one on an object.
// Sections: reading controller files (the checks of keys, numbers and calls, then the parse);
// AnimationControl (parameters, states entered, hooks and clip events, tracks, the update).
#include "animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/Log.h"
#include "core/Math.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"

#include "model/Model.h"
#include "assets/Assets.h"

namespace eng {

using json = nlohmann::json;

// Linear search with an exact, case-sensitive match. The result is an index into states, or -1
// when no state has the name, so callers must test it before indexing.
int AnimationController::Layer::stateIndex(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// ---- reading controller files ------------------------------------------------------------------

namespace {

// Raised by the readers below for content that is valid JSON but breaks the format. Its text
// already names the place, so parse() passes it on unchanged, while errors of the JSON library get
// the source put in front.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into j, so it holds only as long as j does. find() on something that is not
// an object gives end(), so a value of the wrong type is also reported as a missing key.
const json& need(const json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) throw Fault(where + ": \"" + key + "\" is missing");
    return *it;
}

// Refuses keys outside the list, so a misspelt one such as "exittime" stops the load instead of
// being ignored. It does not ask for any key to be there; need() does that.
void checkKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    if (!j.is_object()) throw Fault(where + ": expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; }) == allowed.end())
            throw Fault(where + ": unknown key \"" + it.key() + "\"");
}

float number(const json& j, const std::string& where) {
    if (!j.is_number()) throw Fault(where + ": expected a number, got " + j.dump());
    const double d = j.get<double>();
    // Tested in double, before the narrowing: 1e39 is a valid double but above the largest float,
    // about 3.4e38. The negated form refuses NaN too, since every comparison with NaN is false.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
        throw Fault(where + ": number " + j.dump() + " is beyond the float range");
    return static_cast<float>(d);
}

// A 32-bit integer; values the parser read as unsigned or beyond 32 bits are refused, not wrapped.
int integer(const json& j, const std::string& where) {
    // True for signed and unsigned integers but not for floats, so 2 passes and 2.0 is refused.
    if (!j.is_number_integer()) throw Fault(where + ": expected an integer, got " + j.dump());
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each
    // kind is compared in its own type. 3000000000 arrives as unsigned, is above INT32_MAX and is
    // refused.
    const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t(INT32_MAX)
                                             : j.get<std::int64_t>() >= INT32_MIN && j.get<std::int64_t>() <= INT32_MAX;
    if (!fits) throw Fault(where + ": integer " + j.dump() + " does not fit in 32 bits");
    return static_cast<int>(j.get<std::int64_t>());
}

std::string text(const json& j, const std::string& where) {
    if (!j.is_string()) throw Fault(where + ": expected a string, got " + j.dump());
    return j.get<std::string>();
}

// Turns a JSON scalar into the one argument a call may carry, keeping its type: 3 becomes an
// integer and 3.0 a double. Lists and objects fall through to the error at the end.
Value argumentOf(const json& j, const std::string& where) {
    if (j.is_null()) return Value();
    if (j.is_boolean()) return Value(j.get<bool>());
    // Must come before the integer case, because reading such a value as int64 would turn it into
    // a negative number.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        throw Fault(where + ": integer " + j.dump() + " does not fit in 64 bits");
    // Has to stand before the is_number() test, which is true for integers as well and would turn
    // them into doubles.
    if (j.is_number_integer()) return Value(j.get<std::int64_t>());
    if (j.is_number()) return Value(j.get<double>());
    if (j.is_string()) return Value(j.get<std::string>());
    throw Fault(where + ": an argument is a bool, a number or a string, got " + j.dump());
}

// Reads a list of calls for onEnter or onExit. The order of the file is kept, and enter() runs
// them in that order.
std::vector<AnimationCall> calls(const json& j, const std::string& where) {
    std::vector<AnimationCall> out;
    if (!j.is_array()) throw Fault(where + ": expected a list of calls");
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string w = where + "[" + std::to_string(i) + "]";
        checkKeys(j[i], {"method", "argument"}, w);
        AnimationCall c;
        c.method = text(need(j[i], "method", w), w + ".method");
        if (j[i].contains("argument")) c.argument = argumentOf(j[i]["argument"], w + ".argument");
        out.push_back(std::move(c));
    }
    return out;
}

// Builds one clip from its JSON. Any fault throws, so a half-read clip never reaches the
// controller. Events and keys may stand in any order in the file; both are sorted here because
// playback relies on it.
AnimationClip clipOf(const std::string& name, const json& j, const std::string& where) {
    checkKeys(j, {"length", "events", "tracks", "modelClip"}, where);
    AnimationClip c;
    c.name = name;
    if (j.contains("modelClip")) c.modelClip = text(j["modelClip"], where + ".modelClip");
    // An empty name is how modelClipOf() recognises a clip with no model clip, so a written-out
    // empty string is refused rather than taken for that.
    if (c.modelClip.empty() && j.contains("modelClip")) throw Fault(where + ".modelClip: must name a clip");
    // Kept apart from the length itself so that lengthOf() can tell a length written in the file
    // from the default, and use the model clip's own length only in the second case.
    c.lengthGiven = j.contains("length");
    if (j.contains("length")) c.length = number(j["length"], where + ".length");
    // normalizedTime() divides by the length and update() subtracts it for each wrap of a loop, so
    // zero or less must not get through.
    if (!(c.length > 0.0f)) throw Fault(where + ".length: must be above 0");
    if (j.contains("events"))
        for (size_t i = 0; i < j["events"].size(); ++i) {
            const json& e = j["events"][i];
            const std::string w = where + ".events[" + std::to_string(i) + "]";
            checkKeys(e, {"time", "method", "argument"}, w);
            AnimationClip::Event ev;
            ev.time = number(need(e, "time", w), w + ".time");
            ev.call.method = text(need(e, "method", w), w + ".method");
            if (e.contains("argument")) ev.call.argument = argumentOf(e["argument"], w + ".argument");
            c.events.push_back(std::move(ev));
        }
    // update() walks the events in list order and calls those that fall in the step, so this sort
    // is what makes them fire in time order. Events with equal times have no guaranteed order
    // among themselves.
    std::sort(c.events.begin(), c.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    if (j.contains("tracks"))
        for (size_t i = 0; i < j["tracks"].size(); ++i) {
            const json& t = j["tracks"][i];
            const std::string w = where + ".tracks[" + std::to_string(i) + "]";
            checkKeys(t, {"path", "property", "keys"}, w);
            AnimationClip::Track tr;
            if (t.contains("path")) tr.path = text(t["path"], w + ".path");
            const std::string prop = text(need(t, "property", w), w + ".property");
            if (prop == "position") tr.property = AnimationClip::Property::Position;
            else if (prop == "rotation") tr.property = AnimationClip::Property::Rotation;
            else if (prop == "scale") tr.property = AnimationClip::Property::Scale;
            else throw Fault(w + ".property: \"" + prop + "\" is not position, rotation or scale");
            const json& keys = need(t, "keys", w);
            for (size_t k = 0; k < keys.size(); ++k) {
                const json& key = keys[k];
                const std::string wk = w + ".keys[" + std::to_string(k) + "]";
                // The size is fixed at four: [0.5, 1, 2, 3] is the value (1, 2, 3) at time 0.5.
                if (!key.is_array() || key.size() != 4) throw Fault(wk + ": expected [time, x, y, z]");
                tr.keys.emplace_back(number(key[0], wk), Vec3(number(key[1], wk), number(key[2], wk), number(key[3], wk)));
            }
            // applyTracks() reads the first and last key without testing for an empty list.
            if (tr.keys.empty()) throw Fault(w + ".keys: a track needs at least one key");
            // applyTracks() takes the first key later than the current time as the end of its
            // span, which only works on keys in ascending order.
            std::sort(tr.keys.begin(), tr.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
            c.tracks.push_back(std::move(tr));
        }
    return c;
}

// The four operators are matched as whole strings, so ">=" is refused. With integer parameters,
// "at least 3" can be written as > 2.
AnimationController::Op opOf(const std::string& s, const std::string& where) {
    if (s == "==") return AnimationController::Op::Equal;
    if (s == "!=") return AnimationController::Op::NotEqual;
    if (s == ">") return AnimationController::Op::Greater;
    if (s == "<") return AnimationController::Op::Less;
    throw Fault(where + ": \"" + s + "\" is not one of ==, !=, >, <");
}

}  // namespace

// Returns the finished controller, or null with error set; on success error is left untouched.
// Names are turned into indices along the way, so the order matters: parameters and clips are read
// before the layers that refer to them, and within a layer all states before the default and the
// transitions.
std::shared_ptr<const AnimationController> AnimationController::parse(const std::string& src, const std::string& source,
                                                                      std::string& error) {
    auto ctl = std::make_shared<AnimationController>();
    ctl->source = source;
    try {
        const json root = json::parse(src);
        checkKeys(root, {"parameters", "clips", "layers"}, source);
        if (root.contains("parameters")) {
            const json& ps = root["parameters"];
            if (!ps.is_object()) throw Fault(source + ": \"parameters\": expected an object of integers");
            for (auto it = ps.begin(); it != ps.end(); ++it) {
                // The position in this list is the parameter's identity at run time:
                // AnimationControl keeps its value at the same index in values_.
                ctl->parameters.emplace_back(it.key(), integer(*it, source + ": parameter \"" + it.key() + "\""));
            }
        }
        std::map<std::string, int> clipIndex;
        if (root.contains("clips"))
            for (auto it = root["clips"].begin(); it != root["clips"].end(); ++it) {
                // Taken before the push_back, so it is the position the clip is about to get. With
                // two clips already stored, the third gets index 2.
                clipIndex[it.key()] = int(ctl->clips.size());
                ctl->clips.push_back(clipOf(it.key(), *it, source + ": clip \"" + it.key() + "\""));
            }
        const json& layers = need(root, "layers", source);
        if (!layers.is_array() || layers.empty()) throw Fault(source + ": \"layers\": expected a list of at least one layer");
        for (size_t li = 0; li < layers.size(); ++li) {
            const json& lj = layers[li];
            const std::string lw = source + ": layers[" + std::to_string(li) + "]";
            checkKeys(lj, {"name", "default", "states", "transitions"}, lw);
            Layer layer;
            // The name only serves layerIndex(); it is not checked for duplicates, and
            // layerIndex() returns the first match.
            layer.name = lj.contains("name") ? text(lj["name"], lw + ".name") : "Base";
            const json& states = need(lj, "states", lw);
            // States by name, so that a layer of many states reads in linear time.
            std::unordered_map<std::string, int> byName;
            // Complete only after the state loop below has ended, so the default and the
            // transitions, which may name any state of the layer, are resolved after it.
            auto indexOf = [&byName](const std::string& n) {
                const auto it = byName.find(n);
                return it == byName.end() ? -1 : it->second;
            };
            for (size_t si = 0; si < states.size(); ++si) {
                const json& sj = states[si];
                const std::string sw = lw + ".states[" + std::to_string(si) + "]";
                checkKeys(sj, {"name", "clip", "loop", "speed", "onEnter", "onExit", "hooks"}, sw);
                State st;
                st.name = text(need(sj, "name", sw), sw + ".name");
                // emplace() leaves an existing entry alone and reports false, which exposes a
                // duplicate name. si is also the state's index in layer.states, since each pass
                // either adds exactly one state or throws.
                if (!byName.emplace(st.name, int(si)).second) throw Fault(sw + ": state \"" + st.name + "\" is named twice");
                // A clip of null reads the same as no clip key: the state plays nothing but still
                // has time, transitions and calls.
                if (sj.contains("clip") && !sj["clip"].is_null()) {
                    const std::string cn = text(sj["clip"], sw + ".clip");
                    auto it = clipIndex.find(cn);
                    if (it == clipIndex.end()) throw Fault(sw + ".clip: no clip \"" + cn + "\"");
                    st.clip = it->second;
                }
                if (sj.contains("loop")) {
                    if (!sj["loop"].is_boolean()) throw Fault(sw + ".loop: expected true or false");
                    st.loop = sj["loop"].get<bool>();
                }
                if (sj.contains("speed")) st.speed = number(sj["speed"], sw + ".speed");
                if (sj.contains("onEnter")) st.onEnter = calls(sj["onEnter"], sw + ".onEnter");
                if (sj.contains("onExit")) st.onExit = calls(sj["onExit"], sw + ".onExit");
                if (sj.contains("hooks")) {
                    if (!sj["hooks"].is_array()) throw Fault(sw + ".hooks: expected a list of component kinds");
                    for (size_t hi = 0; hi < sj["hooks"].size(); ++hi)
                        st.hooks.push_back(text(sj["hooks"][hi], sw + ".hooks[" + std::to_string(hi) + "]"));
                }
                layer.states.push_back(std::move(st));
            }
            // update() puts a layer that has no current state into its default one, so there must
            // be a state to enter.
            if (layer.states.empty()) throw Fault(lw + ": a layer needs at least one state");
            if (lj.contains("default")) {
                const std::string d = text(lj["default"], lw + ".default");
                layer.defaultState = indexOf(d);
                if (layer.defaultState < 0) throw Fault(lw + ".default: no state \"" + d + "\"");
            }
            if (lj.contains("transitions"))
                for (size_t ti = 0; ti < lj["transitions"].size(); ++ti) {
                    const json& tj = lj["transitions"][ti];
                    const std::string tw = lw + ".transitions[" + std::to_string(ti) + "]";
                    checkKeys(tj, {"from", "to", "when", "exitTime"}, tw);
                    Transition t;
                    // A missing "from" means the same as "*": the transition may start from any
                    // state. The star is tested before the names, so a state called "*" cannot be
                    // given as a source.
                    const std::string from = tj.contains("from") ? text(tj["from"], tw + ".from") : "*";
                    if (from != "*") {
                        t.from = indexOf(from);
                        if (t.from < 0) throw Fault(tw + ".from: no state \"" + from + "\"");
                    }
                    const std::string to = text(need(tj, "to", tw), tw + ".to");
                    t.to = indexOf(to);
                    if (t.to < 0) throw Fault(tw + ".to: no state \"" + to + "\"");
                    // Counted in lengths of the current state, not in seconds: 0.75 on a clip of 2
                    // seconds is reached at 1.5 seconds.
                    if (tj.contains("exitTime")) t.exitTime = number(tj["exitTime"], tw + ".exitTime");
                    if (tj.contains("when"))
                        for (size_t ci = 0; ci < tj["when"].size(); ++ci) {
                            const json& cj = tj["when"][ci];
                            const std::string cw = tw + ".when[" + std::to_string(ci) + "]";
                            checkKeys(cj, {"parameter", "op", "value"}, cw);
                            Condition c;
                            c.parameter = text(need(cj, "parameter", cw), cw + ".parameter");
                            // getInt() answers 0 for an unknown name, so without this check a
                            // misspelt parameter would quietly be compared as 0.
                            if (std::none_of(ctl->parameters.begin(), ctl->parameters.end(),
                                             [&](auto& p) { return p.first == c.parameter; }))
                                throw Fault(cw + ".parameter: no parameter \"" + c.parameter + "\"");
                            // Without an "op" the condition tests for equality.
                            c.op = opOf(cj.contains("op") ? text(cj["op"], cw + ".op") : "==", cw + ".op");
                            const json& v = need(cj, "value", cw);
                            c.value = integer(v, cw + ".value");
                            t.when.push_back(c);
                        }
                    layer.transitions.push_back(std::move(t));
                }
            ctl->layers.push_back(std::move(layer));
        }
    } catch (const Fault& f) {
        error = f.what();
        return nullptr;
    } catch (const json::exception& e) {
        error = source + ": " + e.what();
        return nullptr;
    }
    return ctl;
}

// Loads a controller once and hands the same const object to each component that asks for it. That
// sharing works because parameter values and layer times live in AnimationControl, not in the
// asset.
std::shared_ptr<const AnimationController> AnimationController::load(const std::string& path, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const AnimationController>> cache;
    // Held through reading and parsing too, so two threads asking for the same file do not parse
    // it twice; one load also waits for another of a different file.
    std::lock_guard<std::mutex> lock(mutex);
    // The asset root is part of the key, so the same relative path under another root is a
    // separate entry.
    const std::string key = assets::root() + "|" + path;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto textOf = assets::readText(path, error);
    if (!textOf) return nullptr;
    auto ctl = parse(*textOf, path, error);
    // Only successes are kept. A file that failed is read again on the next call, which also fills
    // in error again.
    if (ctl) cache[key] = ctl;
    return ctl;
}

// ---- AnimationControl ---------------------------------------------------------------------------

void AnimationControl::use(std::shared_ptr<const AnimationController> asset) {
    // Switching the controller discards all play state: parameters return to the asset's starting
    // values and no exit calls run for the states left behind. A null asset marks the component as
    // failed, and a later call with a real one clears that.
    asset_ = std::move(asset);
    failed_ = !asset_;
    values_.clear();
    layers_.clear();
    if (!asset_) return;
    // Copied in the order of the asset's parameters; setInt() and getInt() depend on the two lists
    // having the same indices.
    for (auto& p : asset_->parameters) values_.push_back(p.second);
    // The new layers are in no state yet; the next update() enters their defaults, unless play()
    // enters a state first.
    layers_.resize(asset_->layers.size());
}

void AnimationControl::onCreate() { ready(); }

// Loads the asset on first need, so setInt() and play() also work before onCreate() has run. The
// outcome sticks: after a failure failed_ keeps every later frame from reading the file and
// logging again, until use() supplies an asset.
bool AnimationControl::ready() {
    if (asset_) return true;
    if (failed_) return false;
    if (controller.empty()) {
        failed_ = true;
        log().error("animation: \"" + object()->path() + "\" has no controller asset");
        return false;
    }
    std::string error;
    auto a = AnimationController::load(controller, error);
    if (!a) {
        failed_ = true;
        log().error("animation: \"" + object()->path() + "\": " + error);
        return false;
    }
    use(a);
    return true;
}

void AnimationControl::onFrame() { update(time::delta()); }

// Only stores the value; transitions see it at the next update().
void AnimationControl::setInt(const std::string& parameter, int value) {
    if (!ready()) return;
    for (size_t i = 0; i < asset_->parameters.size(); ++i)
        if (asset_->parameters[i].first == parameter) {
            values_[i] = value;
            return;
        }
    const std::string msg = "animation: " + asset_->source + " has no parameter \"" + parameter + "\" (on \"" +
                            object()->path() + "\")";
    // The full message serves as the key, so a call repeated every frame logs once per component
    // while another parameter or object path still gets its own line.
    if (std::find(reported_.begin(), reported_.end(), msg) == reported_.end()) {
        reported_.push_back(msg);
        log().error(msg);
    }
}

// Being const, this does not load the asset: before ready() has succeeded the answer is 0. An
// unknown name also gives 0, without a log entry.
int AnimationControl::getInt(const std::string& parameter) const {
    if (!asset_) return 0;
    for (size_t i = 0; i < asset_->parameters.size(); ++i)
        if (asset_->parameters[i].first == parameter) return values_[i];
    return 0;
}

// Length in seconds, chosen in order: 1 for a state without a clip, the model clip's own length if
// the file gives none and the model has the clip, and otherwise the length held in the clip.
float AnimationControl::lengthOf(const AnimationController::State& s) const {
    // With a length of 1, normalized time equals seconds, so an exitTime of 2.5 on a non-looping
    // state would not be reached while its time stops at 1.
    if (s.clip < 0) return 1.0f;
    const AnimationClip& c = asset_->clips[size_t(s.clip)];
    if (!c.lengthGiven && !c.modelClip.empty())
        if (const ModelClip* mc = modelClipOf(s.clip); mc && mc->length > 0.0f) return mc->length;
    return c.length;
}

// Finds the model to pose and remembers it until it is destroyed. The component's own object is
// asked first, then the tree below it. When nothing is found nothing is remembered, so a model
// added later is picked up.
ModelInstance* AnimationControl::modelInstance() const {
    if (auto* m = static_cast<ModelInstance*>(model_.get()); m && !m->isDestroyed()) return m;
    model_ = Ref<Component>();
    SceneObject* o = object();
    ModelInstance* found = o->getComponent<ModelInstance>();
    if (!found) {
        auto all = o->getComponentsInTree<ModelInstance>();  // active ones: a hidden library is passed over
        if (!all.empty()) found = all.front();
    }
    if (!found) return nullptr;
    model_ = Ref<Component>(found);
    // The cached clip pointers point into the previous instance's model, so both lists start
    // afresh whenever another instance is taken.
    modelClips_.assign(asset_->clips.size(), nullptr);
    modelClipLooked_.assign(asset_->clips.size(), false);
    return found;
}

// Resolves a controller clip to the model's clip of that name, once per clip and model instance.
// Null means that the clip names none, that there is no model yet, or that the model lacks it.
const ModelClip* AnimationControl::modelClipOf(int clip) const {
    const AnimationClip& c = asset_->clips[size_t(clip)];
    if (c.modelClip.empty()) return nullptr;
    // Must run before the lists below are indexed, since modelInstance() is what gives them their
    // size.
    ModelInstance* m = modelInstance();
    if (!m || !m->model) return nullptr;
    // A null pointer alone could mean either not searched or not found. The flag separates the
    // two, so a missing clip is not searched for on each frame.
    if (!modelClipLooked_[size_t(clip)]) {
        modelClipLooked_[size_t(clip)] = true;
        const int i = m->model->findClip(c.modelClip);
        modelClips_[size_t(clip)] = i >= 0 ? &m->model->clips[size_t(i)] : nullptr;
        if (i < 0) {
            const std::string msg = "animation: " + asset_->source + ": clip \"" + c.name + "\" plays \"" + c.modelClip +
                                    "\", which the model \"" + m->model->source + "\" under \"" + object()->path() +
                                    "\" does not have";
            if (std::find(reported_.begin(), reported_.end(), msg) == reported_.end()) {
                reported_.push_back(msg);
                log().error(msg);
            }
        }
    }
    return modelClips_[size_t(clip)];
}

// Calls the named method on each component of this object that has it, not just the first.
// Children are not searched.
void AnimationControl::call(const AnimationCall& c) {
    ValueList args;
    // Without a value the method is called with an empty argument list, not with an empty
    // argument.
    if (!c.argument.isNone()) args.push_back(c.argument);
    bool reached = false;
    SceneObject* o = object();
    // The count is read again on each pass because a called method may add or remove components.
    for (size_t i = 0; i < o->componentCount(); ++i) {
        Component* comp = o->componentAt(i);
        const ClassInfo* cls = comp->classInfo();
        if (!cls || comp->isDestroyed() || cls->findMethods(c.method).empty()) continue;
        reached = true;
        Ref<Component> keep(comp);
        world().guarded(comp, c.method.c_str(), [&] { reflection::call(*cls, comp, c.method, args); });
        // The method may have removed this component from its object, and then o must not be used
        // any more.
        if (!object()) return;
    }
    if (!reached)
        report("animation: " + asset_->source + ": no component on \"" + o->path() + "\" has a method \"" +
               c.method + "\"");
}

void AnimationControl::report(const std::string& msg) {
    if (std::find(reported_.begin(), reported_.end(), msg) == reported_.end()) {
        reported_.push_back(msg);
        log().error(msg);
    }
}

// Each listed kind may match several components, and each of them is called. A kind that is absent
// from the object is reported once and the remaining hooks still run.
void AnimationControl::hook(const AnimationController::State& st, const char* method) {
    SceneObject* o = object();
    for (const std::string& kind : st.hooks) {
        bool found = false;
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* comp = o->componentAt(i);
            const ClassInfo* cls = comp->classInfo();
            if (!cls || comp->isDestroyed() || comp->kindName() != kind) continue;
            // Set before the method test, so a component with only OnStateEnter is not reported as
            // absent when OnStateExit is looked for.
            found = true;
            if (cls->findMethods(method).empty()) continue;  // a hook may take only one of the two
            Ref<Component> keep(comp);
            ValueList none;
            world().guarded(comp, method, [&] { reflection::call(*cls, comp, method, none); });
            if (!object()) return;
        }
        if (!found)
            report("animation: " + asset_->source + ": state \"" + st.name + "\" has the hook \"" + kind +
                   "\", which \"" + o->path() + "\" does not carry");
    }
}

// Runs the old state's exit calls and hooks, switches, then runs the new state's enter calls and
// hooks. Exit code therefore still sees the old name from currentState(), and enter code the new
// one. time is in seconds. Entering the current state again runs both halves.
void AnimationControl::enter(size_t layer, int state, float time) {
    const auto& def = asset_->layers[layer];
    LayerState& ls = layers_[layer];
    // The calls below can destroy this component. self turns null when that happens, and it is
    // tested after each call before any member is touched again.
    Ref<Component> self(this);
    if (ls.state >= 0) {
        const auto& old = def.states[size_t(ls.state)];
        for (auto& c : old.onExit) {
            call(c);
            if (!self) return;
        }
        hook(old, "OnStateExit");
        if (!self) return;
    }
    ls.state = state;
    ls.time = time;
    // Tells the next update() that an event lying exactly at the start time has not fired yet and
    // must be included.
    ls.fresh = true;
    const auto& now = def.states[size_t(state)];
    for (auto& c : now.onEnter) {
        call(c);
        if (!self) return;
    }
    hook(now, "OnStateEnter");
}

// Switches at once, without looking at transitions or conditions; the exit and enter calls run
// before this returns. An unknown layer or state is logged and changes nothing.
void AnimationControl::play(const std::string& state, int layer, float normalizedTime) {
    if (!ready()) return;
    if (layer < 0 || size_t(layer) >= layers_.size()) {
        log().error("animation: \"" + object()->path() + "\": no layer " + std::to_string(layer) + " in " + asset_->source);
        return;
    }
    const int s = asset_->layers[size_t(layer)].stateIndex(state);
    if (s < 0) {
        log().error("animation: \"" + object()->path() + "\": no state \"" + state + "\" on layer " +
                    std::to_string(layer) + " of " + asset_->source);
        return;
    }
    const float len = lengthOf(asset_->layers[size_t(layer)].states[size_t(s)]);
    // Converts the fraction into seconds: 0.5 on a clip of 2 seconds starts at 1. Negative values
    // start at 0.
    enter(size_t(layer), s, std::max(0.0f, normalizedTime) * len);
}

// Takes a full step by a time the caller chooses, with transitions, calls and events just as in a
// frame. onFrame() still adds its own steps.
void AnimationControl::evaluate(float seconds) { update(seconds); }

// Empty for a layer that does not exist and for one that has not entered a state yet, as before
// the first update().
std::string AnimationControl::currentState(int layer) const {
    if (!asset_ || layer < 0 || size_t(layer) >= layers_.size() || layers_[size_t(layer)].state < 0) return "";
    return asset_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].state)].name;
}

float AnimationControl::normalizedTime(int layer) const {
    if (!asset_ || layer < 0 || size_t(layer) >= layers_.size() || layers_[size_t(layer)].state < 0) return 0.0f;
    const LayerState& ls = layers_[size_t(layer)];
    // lengthOf() gives 1 for a state without a clip, so the division holds there too. A time of
    // 1.5 in a clip of 2 seconds gives 0.75.
    return ls.time / lengthOf(asset_->layers[size_t(layer)].states[size_t(ls.state)]);
}

int AnimationControl::layerIndex(const std::string& name) const {
    if (!asset_) return -1;
    for (size_t i = 0; i < asset_->layers.size(); ++i)
        if (asset_->layers[i].name == name) return int(i);
    return -1;
}

// Writes the clip's values at time t straight into the objects. Layers are updated in order, so
// where two of them move the same property, the later layer's value stays.
void AnimationControl::applyTracks(const AnimationClip& clip, float t) {
    for (auto& tr : clip.tracks) {
        SceneObject* target = object();
        // An empty path means the component's own object.
        if (!tr.path.empty()) {
            size_t start = 0;
            // Goes down one name at a time. For "Arm/Hand" the first pass finds the slash at 3 and
            // takes "Arm", start becomes 4, and the second pass takes "Hand" and leaves. A child
            // that is not found makes target null and ends the walk.
            while (target && start <= tr.path.size()) {
                const size_t slash = tr.path.find('/', start);
                const std::string part = tr.path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                target = target->findChild(part);
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
        }
        if (!target) {
            const std::string msg = "animation: " + asset_->source + ": clip \"" + clip.name + "\" moves \"" + tr.path +
                                    "\", which \"" + object()->path() + "\" does not have";
            if (std::find(reported_.begin(), reported_.end(), msg) == reported_.end()) {
                reported_.push_back(msg);
                log().error(msg);
            }
            // Only this track is dropped; the others still move their targets.
            continue;
        }
        // Linear between the keys around t; held before the first and after the last.
        Vec3 v = tr.keys.front().second;
        // Also settles a track with a single key for times at or after it; for earlier times the
        // starting value of v stands.
        if (t >= tr.keys.back().first) v = tr.keys.back().second;
        else
            for (size_t k = 1; k < tr.keys.size(); ++k)
                if (t < tr.keys[k].first) {
                    const auto& a = tr.keys[k - 1];
                    const auto& b = tr.keys[k];
                    const float span = b.first - a.first;
                    // With keys at 1 and 3 and t = 2, the span is 2 and the weight 0.5, halfway
                    // between the two values. t can lie before a only at k = 1, which holds the
                    // first key's value.
                    v = t <= a.first ? a.second : lerp(a.second, b.second, span > 0 ? (t - a.first) / span : 1.0f);
                    break;
                }
        switch (tr.property) {
            case AnimationClip::Property::Position: target->setLocalPosition(v); break;
            // The three angles are blended as plain numbers, not along the shortest turn: from 350
            // to 10 the halfway value is 180, not 0.
            case AnimationClip::Property::Rotation: target->setLocalEuler(v); break;
            case AnimationClip::Property::Scale: target->setLocalScale(v); break;
        }
    }
}

// Advances each layer in turn: enter the default state if there is none, take at most one
// transition, move the time, fire events, then pose. Events and calls can run any component
// method, hence the tests of self after them.
void AnimationControl::update(float seconds) {
    if (!ready()) return;
    Ref<Component> self(this);
    for (size_t li = 0; li < layers_.size(); ++li) {
        const auto& def = asset_->layers[li];
        // Comes before the transitions, so a transition whose conditions already hold can leave
        // the default state within the same update.
        if (layers_[li].state < 0) enter(li, def.defaultState, 0.0f);
        if (!self) return;
        // 1. transitions
        for (auto& t : def.transitions) {
            LayerState& ls = layers_[li];
            if (t.from >= 0 && t.from != ls.state) continue;
            // An any-state transition whose conditions keep holding would otherwise restart its
            // own target on every update. To restart a state on purpose, "from" has to name it.
            if (t.from < 0 && t.to == ls.state) continue;
            // Compares the time stored by the previous update, since this step's time is added
            // only further down. A negative exitTime means no wait.
            if (t.exitTime >= 0.0f && normalizedTime(int(li)) < t.exitTime) continue;
            bool holds = true;
            for (auto& c : t.when) {
                const int v = getInt(c.parameter);
                switch (c.op) {
                    case AnimationController::Op::Equal: holds = v == c.value; break;
                    case AnimationController::Op::NotEqual: holds = v != c.value; break;
                    case AnimationController::Op::Greater: holds = v > c.value; break;
                    case AnimationController::Op::Less: holds = v < c.value; break;
                }
                // All conditions must hold, so the first failure settles it. An empty list holds.
                if (!holds) break;
            }
            if (!holds) continue;
            enter(li, t.to, 0.0f);
            if (!self) return;
            // The first transition that fits wins, so their order in the file is their priority,
            // and a chain of states takes one update per link.
            break;
        }
        // 2. time, 3. events
        LayerState& ls = layers_[li];
        const auto& st = def.states[size_t(ls.state)];
        const AnimationClip* clip = st.clip >= 0 ? &asset_->clips[size_t(st.clip)] : nullptr;
        const float len = lengthOf(st);
        float from = ls.time;
        const bool fresh = ls.fresh;
        // Read and cleared before any event fires, so the inclusive start applies to a single
        // update after entry.
        ls.fresh = false;
        float to = from + seconds * st.speed;
        if (clip) {
            // Fire events in (from, to], or [from, to] on entry; a loop may wrap several times.
            int wraps = 0;
            bool first = fresh;
            // Each pass covers one stretch of the clip. With length 1, from 0.8 and to 2.3, the
            // passes cover 0.8 to 1, 0 to 1 and 0 to 0.3, so an event at 0.2 fires twice.
            while (true) {
                const float end = st.loop ? std::min(to, len) : std::min(to, len);
                for (auto& e : clip->events)
                    if ((first ? e.time >= from : e.time > from) && e.time <= end) {
                        call(e.call);
                        if (!self) return;
                    }
                first = false;
                // A time exactly at the end does not wrap until the next update. At most 100 wraps
                // are taken per update, which bounds the work when a step is huge compared with
                // the clip.
                if (!st.loop || to <= len || ++wraps > 100) break;
                to -= len;
                from = 0.0f;
                // After a wrap the start counts as inside the range, otherwise an event at time 0
                // would fire on entry only.
                first = true;
            }
            // A clip that does not loop stays on its last pose with normalized time 1, so an
            // exitTime of 1 is met at the next update. Its end event does not repeat, because from
            // then equals the end.
            if (!st.loop) to = std::min(to, len);
            applyTracks(*clip, to);
            if (const ModelClip* mc = modelClipOf(st.clip))
                if (ModelInstance* m = modelInstance()) m->pose(*mc, to);
        } else if (st.loop) {
            // A looping state without a clip has length 1 and no events to fire, so the remainder
            // is enough: 1.25 becomes 0.25.
            to = std::fmod(to, len);
        } else {
            to = std::min(to, len);
        }
        layers_[li].time = to;
    }
}

// These strings are the names by which the field and methods are reached through reflection, so
// renaming a C++ member leaves them working while changing a string breaks its users.
void AnimationControl::bind(ClassBuilder<AnimationControl>& c) {
    c.field("controller", &AnimationControl::controller);
    c.method("setInt", &AnimationControl::setInt);
    c.method("getInt", &AnimationControl::getInt);
    c.method("play", &AnimationControl::play);
    c.method("evaluate", &AnimationControl::evaluate);
    c.method("currentState", &AnimationControl::currentState);
    c.method("normalizedTime", &AnimationControl::normalizedTime);
    c.method("layerIndex", &AnimationControl::layerIndex);
}

void registerAnimationTypes() { registerComponent<AnimationControl>("AnimationControl"); }

}  // namespace eng
