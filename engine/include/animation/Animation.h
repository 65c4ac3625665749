#pragma once
// Animation controllers: integer parameters, states that play clips, transitions keyed on the
// parameters, clip events and state hooks that call methods by name on the object's components.
//
// A controller asset (JSON under assets/animation/, see docs/animation-format.md) is shared by
// every object that plays it; each AnimationControl keeps its own parameters and playback.
// Clips are timelines of events and simple transform tracks (position, rotation, scale of the
// object or of a descendant by relative path), and may play a clip of a model (model/Model.h):
// the first active ModelInstance in the object's tree (the object first, then depth first) is posed.
//
// Each frame, and at once through evaluate(), each layer:
//   1. takes the first transition whose source is the current state (or any state) and whose
//      conditions all hold (an any-state transition never re-enters the state it leads to);
//      the old state's exit hooks run, then the new state's enter hooks, from time 0;
//   2. advances the state's time by the step x the state's speed (looping or holding at the end);
//   3. fires the clip events whose time was passed (an event at 0 fires on entry);
//   4. applies the clip's tracks at the new time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Handle.h"
#include "core/Component.h"
#include "core/Value.h"

namespace eng {

struct ModelClip;
class ModelInstance;

struct AnimationCall {
    std::string method;
    Value argument;  // none: the method takes no argument
};

struct AnimationClip {
    struct Event {
        float time = 0.0f;  // seconds into the clip
        AnimationCall call;
    };
    enum class Property { Position, Rotation, Scale };
    struct Track {
        std::string path;  // "" for the object itself, else a descendant: "zdd" or "a/b"
        Property property = Property::Position;
        std::vector<std::pair<float, Vec3>> keys;  // (time, value), rotation in Euler degrees
    };
    std::string name;
    float length = 1.0f;  // seconds
    std::vector<Event> events;
    std::vector<Track> tracks;
    /// A clip of the model under the controller's object that this clip also plays (its nodes
    /// posed at the clip's time); "" for none. Without a length of its own the clip lasts as
    /// long as the model's clip.
    std::string modelClip;
    bool lengthGiven = false;
};

struct AnimationController {
    enum class Op { Equal, NotEqual, Greater, Less };
    struct Condition {
        std::string parameter;
        Op op = Op::Equal;
        int value = 0;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        std::vector<Condition> when;
        float exitTime = -1.0f;  // >= 0: only once the source's normalised time reached it
    };
    struct State {
        std::string name;
        int clip = -1;  // index into clips, -1 for none
        bool loop = true;
        float speed = 1.0f;
        std::vector<AnimationCall> onEnter, onExit;
        /// Component kinds on the controller's object told of this state: OnStateEnter() when
        /// it is entered (after onEnter), OnStateExit() when it is left (after onExit).
        std::vector<std::string> hooks;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> transitions;
        int defaultState = 0;
        int stateIndex(const std::string& name) const;
    };

    std::string source;  // the asset path, for messages
    std::vector<std::pair<std::string, int>> parameters;  // name, default value
    std::vector<Layer> layers;
    std::vector<AnimationClip> clips;

    /// Parses a controller; nothing with `error` naming the source and the place on a fault.
    static std::shared_ptr<const AnimationController> parse(const std::string& text, const std::string& source,
                                                             std::string& error);
    /// Loads from the asset folder, once per path (later loads share the first).
    static std::shared_ptr<const AnimationController> load(const std::string& path, std::string& error);
};

/// Plays a controller asset on its object.
class AnimationControl : public Component {
public:
    std::string controller;  // asset path, e.g. "animation/Player.json"

    void onCreate() override;
    void onFrame() override;

    void setInt(const std::string& parameter, int value);
    int getInt(const std::string& parameter) const;
    /// Switches layer `layer` to `state` at once, at `normalizedTime` (0 start, 1 end).
    void play(const std::string& state, int layer, float normalizedTime);
    /// Runs one update of `seconds` now (0 applies the current pose and the entry events).
    void evaluate(float seconds);
    std::string currentState(int layer) const;
    float normalizedTime(int layer) const;
    /// The index of the layer named `name`, or -1 (also before the controller is loaded).
    int layerIndex(const std::string& name) const;

    /// Uses an already parsed controller (tests, tools).
    void use(std::shared_ptr<const AnimationController> asset);
    const AnimationController* asset() const { return asset_.get(); }

    static void bind(ClassBuilder<AnimationControl>& c);

private:
    struct LayerState {
        int state = -1;
        float time = 0.0f;  // seconds into the state's clip (looped)
        bool fresh = true;  // entered and not yet updated: events at 0 are due
    };
    bool ready();
    void enter(size_t layer, int state, float time);
    void update(float seconds);
    void call(const AnimationCall& c);
    void hook(const AnimationController::State& st, const char* method);
    void report(const std::string& msg);
    void applyTracks(const AnimationClip& clip, float t);
    float lengthOf(const AnimationController::State& s) const;
    /// The model clip that controller clip `clip` plays, or null (looked up once a model is found).
    const ModelClip* modelClipOf(int clip) const;
    ModelInstance* modelInstance() const;

    std::shared_ptr<const AnimationController> asset_;
    std::vector<int> values_;
    std::vector<LayerState> layers_;
    bool failed_ = false;
    mutable std::vector<std::string> reported_;
    mutable Ref<Component> model_;                       // the ModelInstance posed by model clips
    mutable std::vector<const ModelClip*> modelClips_;   // by controller clip, for model_
    mutable std::vector<bool> modelClipLooked_;
};

/// Registers AnimationControl with reflection.
void registerAnimationTypes();

}  // namespace eng
