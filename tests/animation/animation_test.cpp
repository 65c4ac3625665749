// Controllers: transitions on integer parameters, state hooks, clip events through reflection,
// transform tracks, play-from-time with immediate evaluation, and faulty assets.
#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "core/Bind.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "core/SceneObject.h"
#include "model/Model.h"

using namespace eng;

namespace {

// Clip events and state hooks reach these methods by the names given in bind, so the strings in
// the controller texts must match them. The list is static: it is shared by each Journal object
// and outlives the world, so a test has to clear it before it compares.
struct Journal : Component {
    static inline std::vector<std::string> lines;
    void note(std::string s) { lines.push_back(s); }
    void hit(int n) { lines.push_back("hit " + std::to_string(n)); }
    void boom() { throw std::runtime_error("boom"); }
    static void bind(ClassBuilder<Journal>& c) {
        c.method("note", &Journal::note);
        c.method("hit", &Journal::hit);
        c.method("boom", &Journal::boom);
    }
};

// "p2 0" is the target of no transition, so a test gets there through play. The last condition
// leaves out "op" and acts as an equality test. A position or rotation key is a time followed by
// x, y and z.
const char* kController = R"({
  "parameters": {"State": 0},
  "clips": {
    "idle": {"length": 1.0},
    "attack": {"length": 0.5, "events": [{"time": 0, "method": "note", "argument": "swing"},
                                          {"time": 0.25, "method": "hit", "argument": 100}]},
    "walk": {"length": 1.0, "tracks": [{"path": "zdd", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]}]},
    "win": {"length": 2.0, "tracks": [{"property": "rotation", "keys": [[0, 0, 0, 0], [2, 0, 90, 0]]}]}
  },
  "layers": [{
    "default": "Idle",
    "states": [
      {"name": "Idle", "clip": "idle", "onEnter": [{"method": "note", "argument": "enter Idle"}],
                                        "onExit": [{"method": "note", "argument": "exit Idle"}]},
      {"name": "Attack", "clip": "attack", "onEnter": [{"method": "note", "argument": "enter Attack"}]},
      {"name": "Walk", "clip": "walk"},
      {"name": "p2 0", "clip": "win", "loop": false}
    ],
    "transitions": [
      {"from": "*", "to": "Attack", "when": [{"parameter": "State", "op": "==", "value": 6}]},
      {"from": "*", "to": "Walk", "when": [{"parameter": "State", "op": "==", "value": 1}]},
      {"from": "*", "to": "Idle", "when": [{"parameter": "State", "value": 0}]}
    ]
  }]
})";

// The world owns body and anim, which are plain pointers into it. Members are destroyed in reverse
// order, so the world and its components go before this reference to the asset does.
struct AnimFixture : ::testing::Test {
    AnimFixture() {
        registerComponent<Journal>("Journal");
        registerAnimationTypes();
        // The clock state is global, so a value left by an earlier test would carry over into this
        // one.
        timeState() = TimeState{};
        Journal::lines.clear();
        std::string error;
        asset = AnimationController::parse(kController, "animation/Test.json", error);
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a parse
        // failure is recorded here and the set-up goes on.
        EXPECT_TRUE(asset) << error;
        world = std::make_unique<World>();
        body = world->createObject("Hero");
        // The "walk" track finds its target by the path "zdd", which is taken from the object that
        // carries the control.
        world->createObject("zdd", body);
        body->addComponent<Journal>();
        anim = body->addComponent<AnimationControl>();
        anim->use(asset);
    }
    std::shared_ptr<const AnimationController> asset;
    std::unique_ptr<World> world;
    SceneObject* body;
    AnimationControl* anim;
};

TEST_F(AnimFixture, ParametersDriveTransitionsWithHooksAndEventsInOrder) {
    // A step of zero is enough to enter the default state and run its onEnter hook, which writes
    // the first journal line.
    anim->evaluate(0.0f);
    EXPECT_EQ(anim->currentState(0), "Idle");
    anim->setInt("State", 6);
    // The transition is taken within this step: Idle's exit hook runs, then Attack's enter hook,
    // then the event at time 0. Attack starts from 0 and stands at 0.1 s afterwards.
    anim->evaluate(0.1f);
    EXPECT_EQ(anim->currentState(0), "Attack");
    anim->evaluate(0.2f);  // passes 0.25
    anim->evaluate(0.1f);  // state still 6: the any-state transition does not restart it
    EXPECT_EQ(Journal::lines, (std::vector<std::string>{"enter Idle", "exit Idle", "enter Attack", "swing", "hit 100"}));
    // Looping: the next pass fires both events again.
    Journal::lines.clear();
    // The clip stands at 0.4 s of 0.5 s. Adding 0.5 gives 0.9, which wraps to 0.4 again: the wrap
    // passes time 0 for "swing" and then 0.25 for "hit", once each.
    anim->evaluate(0.5f);
    EXPECT_EQ(Journal::lines, (std::vector<std::string>{"swing", "hit 100"}));
}

TEST_F(AnimFixture, TracksMoveTheNamedDescendantAndPlayFromTimeEvaluatesAtOnce) {
    anim->setInt("State", 1);
    anim->evaluate(0.5f);  // enters Walk at 0, then advances
    // The track's y runs from 0 at 0 s to 2 at 1 s, so halfway gives 1.
    EXPECT_NEAR(body->findChild("zdd")->localPosition().y, 1.0f, 1e-4f);
    // With State still 1, the any-state transition to Walk would pull the control out of the
    // played state at the next evaluation.
    anim->setInt("State", 3);  // no transition: the played state stays
    // The start time is a fraction of the clip: 0.5 of 2 s is 1 s, where the y rotation between 0
    // and 90 degrees is 45.
    anim->play("p2 0", 0, 0.5f);
    anim->evaluate(0.0f);
    EXPECT_EQ(anim->currentState(0), "p2 0");
    EXPECT_NEAR(body->localEuler().y, 45.0f, 1e-3f);
    anim->evaluate(5.0f);  // not looping: holds at the end
    EXPECT_NEAR(anim->normalizedTime(0), 1.0f, 1e-5f);
    EXPECT_NEAR(body->localEuler().y, 90.0f, 1e-3f);
}

TEST_F(AnimFixture, DisabledControlDoesNotAdvanceAndMissingTargetsAreReportedOnce) {
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    anim->setEnabled(false);
    anim->setInt("State", 6);
    // The frame drives the control here in place of a direct evaluate call, which is what lets the
    // enabled flag matter.
    world->frame(0.1f);
    EXPECT_EQ(anim->currentState(0), "");  // nothing ran
    anim->setEnabled(true);
    // One frame both enters the default state and follows the transition, because State was set to
    // 6 while the control was disabled.
    world->frame(0.1f);
    EXPECT_EQ(anim->currentState(0), "Attack");
    anim->setInt("Nope", 1);
    anim->setInt("Nope", 2);
    // The target must be gone before Walk is entered, so that its track has nothing to move. Two
    // frames then meet the same gap, and one report is expected.
    world->destroyNow(world->find("zdd"));
    anim->setInt("State", 1);
    world->frame(0.1f);
    world->frame(0.1f);
    int params = 0, tracks = 0;
    for (auto& l : capture->lines()) {
        // The comparison yields 0 or 1, so each counter grows by one for a matching log line.
        params += l.find("no parameter \"Nope\"") != std::string::npos;
        tracks += l.find("moves \"zdd\"") != std::string::npos;
    }
    EXPECT_EQ(params, 1);
    EXPECT_EQ(tracks, 1);
    // The log is global and would go on feeding this sink during later tests.
    log().removeSink(capture);
}

// A state hook that is a component: told of entry and exit; the entry one returns to idle.
struct BackToIdle : Component {
    static inline std::vector<std::string> lines;
    void OnStateEnter() {
        lines.push_back("enter");
        // This runs inside evaluate, while the state is being entered. State must leave 6 here, or
        // the any-state transition would send End back to Attack. The object must carry an
        // AnimationControl, as the pointer is used unchecked.
        object()->getComponent<AnimationControl>()->setInt("State", 0);
    }
    void OnStateExit() { lines.push_back("exit"); }
    static void bind(ClassBuilder<BackToIdle>& c) {
        c.method("OnStateEnter", &BackToIdle::OnStateEnter);
        c.method("OnStateExit", &BackToIdle::OnStateExit);
    }
};

// Covers the full round of Idle, Attack, End and Idle, where the hook component rather than the
// test resets the parameter.
TEST(AnimationHooks, AnExitTimeStateWithAHookReturnsToIdleSoTheNextPressPlaysAgain) {
    registerComponent<Journal>("Journal");
    registerComponent<BackToIdle>("BackToIdle");
    registerAnimationTypes();
    // Attack leaves for End on exit time alone: 1.0 means the whole 0.6 s clip has played. Idle,
    // End and Lost have no clip. "Nobody" is a component kind the object does not have, and the
    // text still parses.
    const char* text = R"({
      "parameters": {"State": 0},
      "clips": {"attack": {"length": 0.6, "events": [{"time": 0.3, "method": "note", "argument": "fire"}]}},
      "layers": [{"default": "Idle", "states": [{"name": "Idle"}, {"name": "Attack", "clip": "attack", "loop": false},
                                                {"name": "End", "hooks": ["BackToIdle"]}, {"name": "Lost", "hooks": ["Nobody"]}],
                  "transitions": [{"from": "*", "to": "Idle", "when": [{"parameter": "State", "value": 0}]},
                                  {"from": "*", "to": "Attack", "when": [{"parameter": "State", "value": 6}]},
                                  {"from": "*", "to": "Lost", "when": [{"parameter": "State", "value": 9}]},
                                  {"from": "Attack", "to": "End", "exitTime": 1.0}]}]})";
    std::string error;
    auto asset = AnimationController::parse(text, "animation/Hooks.json", error);
    ASSERT_TRUE(asset) << error;
    World world;
    SceneObject* o = world.createObject("Hero");
    o->addComponent<Journal>();
    o->addComponent<BackToIdle>();
    auto* anim = o->addComponent<AnimationControl>();
    anim->use(asset);
    // Both lists are static and may hold lines from tests that ran earlier in the same process.
    Journal::lines.clear();
    BackToIdle::lines.clear();
    // The second press proves the reset: if State had stayed 6 or the control had not returned to
    // Idle, Attack would not start afresh and "fire" would be missing.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        anim->setInt("State", 6);
        // The clip takes about 30 of the 40 steps, which leaves around ten for the moves to End
        // and Idle.
        for (int i = 0; i < 40; ++i) anim->evaluate(0.02f);  // 0.8 s: the clip ends, End, then Idle
        EXPECT_EQ(anim->currentState(0), "Idle");
        EXPECT_EQ(anim->getInt("State"), 0);
    }
    EXPECT_EQ(Journal::lines, (std::vector<std::string>{"fire", "fire"}));
    EXPECT_EQ(BackToIdle::lines, (std::vector<std::string>{"enter", "exit", "enter", "exit"}));

    // A hook kind the object does not carry: one line naming the file, the state, the kind and
    // the object, however often the state is entered.
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    // Going back to Idle in between makes each pass a new entry into Lost, so the single report
    // does not come from merely staying in the state.
    for (int i = 0; i < 3; ++i) {
        anim->setInt("State", 9);
        anim->evaluate(0.02f);
        anim->setInt("State", 0);
        anim->evaluate(0.02f);
    }
    int said = 0;
    for (auto& l : capture->lines())
        said += l.find("animation/Hooks.json") != std::string::npos && l.find("\"Lost\"") != std::string::npos &&
                l.find("\"Nobody\"") != std::string::npos && l.find("\"/Hero\"") != std::string::npos;
    EXPECT_EQ(said, 1);
    log().removeSink(capture);
}

TEST(AnimationAsset, FaultsNameTheSourceAndThePlace) {
    // Each row pairs a faulty text with a fragment its error must contain. The large numbers are
    // chosen to expose silent wrapping: 4294967301 is 2^32 + 5 and would become 5, -2147483649 is
    // one below the 32-bit minimum, and 18446744073709551615 would become -1 as a signed value.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"layers\": [", "animation/Bad.json: "},
        {R"({"layers": []})", "\"layers\": expected a list"},
        {R"({"layers": [{"states": [{"name": "A", "clip": "none"}]}]})", "layers[0].states[0].clip: no clip \"none\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "B"}]}]})", "transitions[0].to: no state \"B\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "S", "value": 1}]}]}]})",
         "no parameter \"S\""},
        {R"({"parameters": {"State": 1.5}, "layers": [{"states": [{"name": "A"}]}]})", "parameter \"State\": expected an integer"},
        {R"({"layers": [{"states": [{"name": "A", "lop": true}]}]})", "unknown key \"lop\""},
        {R"({"clips": {"c": {"length": 0}}, "layers": [{"states": [{"name": "A"}]}]})", "clip \"c\".length: must be above 0"},
        {R"({"layers": [{"states": [{"name": "A", "hooks": "caa"}]}]})", "states[0].hooks: expected a list"},
        // Numbers past what the field holds are refused, not wrapped or made infinite.
        {R"({"parameters": {"State": 4294967301}, "layers": [{"states": [{"name": "A"}]}]})",
         "parameter \"State\": integer 4294967301 does not fit in 32 bits"},
        {R"({"parameters": {"State": -2147483649}, "layers": [{"states": [{"name": "A"}]}]})",
         "parameter \"State\": integer -2147483649 does not fit"},
        {R"({"parameters": {"S": 0}, "layers": [{"states": [{"name": "A"}], "transitions": [{"to": "A", "when": [{"parameter": "S", "value": 18446744073709551615}]}]}]})",
         "transitions[0].when[0].value: integer 18446744073709551615 does not fit in 32 bits"},
        {R"({"clips": {"c": {"length": 1e300}}, "layers": [{"states": [{"name": "A"}]}]})",
         "clip \"c\".length: number 1e+300 is beyond the float range"},
        {R"({"layers": [{"states": [{"name": "A", "onEnter": [{"method": "m", "argument": 18446744073709551615}]}]}]})",
         "onEnter[0].argument: integer 18446744073709551615 does not fit in 64 bits"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimationController::parse(c.text, "animation/Bad.json", error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // A result of 0 from rfind with start position 0 means the message begins with the source
        // name, not just that it contains it.
        EXPECT_EQ(error.rfind("animation/Bad.json", 0), 0u) << error;
    }
}

}  // namespace

// A controller clip that names a model clip poses the model under the controller's object: the
// model's nodes follow the clip's time (looped, or held at the end), the clip lasts as long as
// the model's when it gives no length, and a name the model lacks is reported once.
TEST(AnimationModelClips, StatesPoseTheModelUnderTheObject) {
    registerAnimationTypes();
    registerModelTypes();
    timeState() = TimeState{};
    auto model = std::make_shared<Model>();
    model->source = "Model/Test/Figure.gltf";
    // Nodes refer to each other by index, so the child list of node 0, the parent of node 1 and
    // the root list have to agree.
    model->nodes.resize(2);
    model->nodes[0].name = "Bip001";
    model->nodes[0].children = {1};
    model->nodes[1].name = "Arm";
    model->nodes[1].parent = 0;
    model->nodes[1].position = Vec3(0, 1, 0);
    model->roots = {0};
    ModelClip wave;
    wave.name = "wave";
    wave.length = 2.0f;
    ModelClip::Channel turn;
    turn.node = 1;
    turn.target = ModelClip::Target::Rotation;
    turn.times = {0.0f, 2.0f};
    const Quat q0 = angleAxis(0.0f, Vec3(0, 0, 1)), q1 = angleAxis(90.0f, Vec3(0, 0, 1));
    // Channel values are four-part vectors, with a rotation laid out as x, y, z, w. The keys turn
    // the arm by 90 degrees over 2 s, or 45 degrees a second.
    turn.values = {Vec4(q0.x, q0.y, q0.z, q0.w), Vec4(q1.x, q1.y, q1.z, q1.w)};
    wave.channels.push_back(turn);
    ModelClip jump;
    jump.name = "jump";
    jump.length = 1.0f;
    ModelClip::Channel lift;
    lift.node = 0;
    lift.target = ModelClip::Target::Translation;
    // A step channel holds a key's value until the next key: y is 0 before 0.5 s and 3 from then
    // on, with nothing in between.
    lift.interpolation = ModelClip::Interpolation::Step;
    lift.times = {0.0f, 0.5f};
    lift.values = {Vec4(0, 0, 0, 0), Vec4(0, 3, 0, 0)};
    jump.channels.push_back(lift);
    model->clips = {wave, jump};

    std::string error;
    // "wave" takes its 2 s from the model clip, while "hop" cuts the 1 s "jump" to 0.5 s. "lost"
    // parses although no such clip exists, because parsing is given no model to check the name
    // against.
    auto asset = AnimationController::parse(R"({
      "parameters": {"State": 0},
      "clips": {"wave": {"modelClip": "wave"}, "hop": {"length": 0.5, "modelClip": "jump"},
                "lost": {"modelClip": "nope"}},
      "layers": [{"default": "Wave", "states": [
        {"name": "Wave", "clip": "wave"}, {"name": "Hop", "clip": "hop", "loop": false},
        {"name": "Lost", "clip": "lost"}],
        "transitions": [{"from": "*", "to": "Hop", "when": [{"parameter": "State", "value": 4}]},
                        {"from": "*", "to": "Lost", "when": [{"parameter": "State", "value": 9}]}]}]
    })", "animation/Figure.json", error);
    ASSERT_TRUE(asset) << error;
    World world;
    SceneObject* hero = world.createObject("Hero");
    model->instantiate(world, hero, "Body");
    SceneObject* arm = world.find("Arm");
    SceneObject* hip = world.find("Bip001");
    ASSERT_TRUE(arm && hip);
    auto* anim = hero->addComponent<AnimationControl>();
    anim->use(asset);
    // glm::angle gives the size of the rotation in radians, whatever its axis; the clip's turn
    // about z makes that the arm's angle.
    auto angleOf = [&] { return glm::degrees(glm::angle(arm->localRotation())); };
    // The steps add up to 0, 0.5, 1.5 and 2.5 s. At 45 degrees a second the third gives 67.5, and
    // the last wraps past 2 s to 0.5 s, giving 22.5 again.
    struct Step {
        float seconds;
        float angle, normalized;
    } steps[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 22.5f, 0.25f}, {1.0f, 67.5f, 0.75f}, {1.0f, 22.5f, 0.25f}};
    for (const Step& s : steps) {
        anim->evaluate(s.seconds);
        EXPECT_NEAR(angleOf(), s.angle, 0.05f) << s.seconds;
        EXPECT_NEAR(anim->normalizedTime(0), s.normalized, 1e-4f);
    }
    // Its own length wins; step keys; held at the end (it does not loop).
    anim->setInt("State", 4);
    // Hop starts from 0 and stands at 0.25 s, before the step key at 0.5 s, so the hip has not
    // been lifted yet.
    anim->evaluate(0.25f);
    EXPECT_EQ(anim->currentState(0), "Hop");
    EXPECT_NEAR(hip->localPosition().y, 0.0f, 1e-5f);
    // 0.25 + 0.3 is past Hop's 0.5 s, so time is held at 0.5. The key at exactly that time counts
    // as reached, and the normalized time is 0.5 / 0.5 = 1.
    anim->evaluate(0.3f);
    EXPECT_NEAR(hip->localPosition().y, 3.0f, 1e-5f);
    EXPECT_NEAR(anim->normalizedTime(0), 1.0f, 1e-5f);
    // A model clip that is not there: reported once, the pose kept.
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);
    anim->setInt("State", 9);
    anim->evaluate(0.1f);
    // A second evaluation in the same state meets the missing clip again and must add no further
    // line.
    anim->evaluate(0.1f);
    int lost = 0;
    for (auto& l : capture->lines())
        lost += l.find("plays \"nope\"") != std::string::npos && l.find("Model/Test/Figure.gltf") != std::string::npos;
    EXPECT_EQ(lost, 1);
    // The height of 3 is left over from Hop, so a reset to the rest pose would show here as 0.
    EXPECT_NEAR(hip->localPosition().y, 3.0f, 1e-5f);
    log().removeSink(capture);
    // An empty model clip name is a fault of the file.
    EXPECT_FALSE(AnimationController::parse(R"({"clips": {"x": {"modelClip": ""}}, "layers": []})", "a.json", error));
    // The empty "layers" list is a fault too, so the test checks that the message names the clip's
    // field and not just that parsing failed.
    EXPECT_NE(error.find("clip \"x\".modelClip"), std::string::npos) << error;
}
