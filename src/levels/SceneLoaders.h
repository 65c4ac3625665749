#pragma once
// The simple scene loaders and the stage's bounds.
//   SceneManger1  loads the scene named in its sceneName field, without a bar (for widgets).
//   Scene         notes when its scene started and stopped, for a log line.
//   SceManger     a placeholder.
//   StageBounds   the boxes a stage's player may be in; a player in control who leaves them is
//                 put back on the stage's start point, at rest (the arena, where gravity is off,
//                 has no floor to stop a walk into the sky). A fall is the kill height's.
#include <chrono>
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "core/Routine.h"

class SceneManger1 : public eng::Component {
public:
    static inline eng::Ref<SceneManger1> GSceneManger;
    std::string sceneName;

    void onStart() override;
    static void SceneChange1();
    static void SceneChange1(std::string a);
    static void SceneChange1(int) {}

    static void bind(eng::ClassBuilder<SceneManger1>& c);

private:
    eng::Routine LoadYourAsyncScene(std::string na);
};

class Scene : public eng::Component {
public:
    using Clock = std::chrono::system_clock;
    float time = 0.0f, curtime = 0.0f;
    std::vector<eng::Ref<eng::SceneObject>> g;
    std::int32_t a = 0;
    std::string SceneName;
    Clock::time_point sceneStartDtime{}, sceneStopDtime{}, sceneFastTime{};

    void onStart() override { sceneStartDtime = Clock::now(); }
    void AfertR() { sceneStopDtime = Clock::now(); }
    eng::Routine sssss();
    /// The log line of sssss: start, stop and the elapsed time run together.
    static std::string line(Clock::time_point start, Clock::time_point stop);

    static void bind(eng::ClassBuilder<Scene>& c);
};

struct SceManger {
    void LoadSence() {}
    static void bind(eng::ClassBuilder<SceManger>& c);
};

/// One box of a stage's bounds.
struct StageArea {
    eng::Vec3 min{-50.0f, -30.0f, -50.0f};
    eng::Vec3 max{50.0f, 30.0f, 50.0f};
    static void bind(eng::ClassBuilder<StageArea>& c);
};

class StageBounds : public eng::Component {
public:
    /// The boxes the player may be in (inside any one of them is inside the stage). A player in
    /// control who leaves them at a height one of them has is held at its edge; one above or
    /// below them all goes back to the start point.
    std::vector<StageArea> areas;

    void onStep() override;
    bool inside(const eng::Vec3& p) const;

    static void bind(eng::ClassBuilder<StageBounds>& c);
};
