#pragma once
// Small scripts for decorative objects: turning, facing the camera or straight up, material
// values that follow the camera, and the switch that brings back a group's lotus flowers.
//
//   Pinwheel { Rotate { speed: 90 } }                 // a quarter turn a second about its own y
//   Sign     { br }                                   // faces the way the main camera looks
//   Watcher  { MeshRenderer "shaders/eye.glsl", ckk } // "_EyePosition" / "_EyeTarget" each frame
//   Lanterns { t2222 { t2: ["textures/a.png", ...], distsen: 6 } }  // "_boolTrue" near the camera
//   Lotuses  { huaman }  +  Spring { Collider (trigger), LotusSpring { group: /Lotuses } }
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "physics/Physics.h"
#include "render/Material.h"
#include "render/MeshRenderer.h"

class hehua;

/// Turns its object about its own y axis by `speed` degrees a second.
class Rotate : public eng::Component {
public:
    float speed = 0.0f;
    void onFrame() override;
    static void bind(eng::ClassBuilder<Rotate>& c);
};

/// Holds its object a quarter turn about the world's z axis (its x axis pointing up).
class RotationZ : public eng::Component {
public:
    void onFrame() override;
};

/// A billboard that does nothing (its turning is left to the shader).
class SimpleBillboard1111111 : public eng::Component {
public:
    bool IsStopInSceneView = false;
    void Rot(eng::Ref<eng::SceneObject> target);
    static void bind(eng::ClassBuilder<SimpleBillboard1111111>& c);
};

/// Puts the main camera's position ("_EyePosition") and that position plus the world's forward
/// axis ("_EyeTarget") on its renderer's own material each frame.
class ckk : public eng::Component {
public:
    eng::Material* m = nullptr;  // its renderer's own copy, taken at start
    void onStart() override;
    void onFrame() override;

private:
    eng::Ref<eng::MeshRenderer> renderer_;  // whose material `m` is
};

/// Gives each renderer of its object and its active descendants a random picture of `t2` at
/// start ("_MainTex"), and each frame "_boolTrue" = 1 on those nearer the main camera than
/// `distsen`, else 0. Renderers with no pictures to choose from are said once and keep theirs.
class t2222 : public eng::Component {
public:
    std::vector<eng::Ref<eng::MeshRenderer>> m;
    std::vector<std::string> t2;  // picture paths
    float distsen = 10.0f;
    void onStart() override;
    void onFrame() override;
    static void bind(eng::ClassBuilder<t2222>& c);
};

/// The lotus flowers of a group: those on its object and active descendants at start. reflsh()
/// switches on each of them that is off; one already off at start is not in the group.
class huaman : public eng::Component {
public:
    static eng::Ref<huaman> h;  // the one that started last
    float time = 0.0f;
    void onStart() override;
    void reflsh();
    size_t flowerCount() const { return g.size(); }
    static void bind(eng::ClassBuilder<huaman>& c);

private:
    std::vector<eng::Ref<hehua>> g;
};

/// Faces the way the main camera looks, world up kept up.
class br : public eng::Component {
public:
    void onFrame() override;
};
class bor : public eng::Component {
public:
    void onFrame() override;
};

/// Each physics step: faces straight up (its forward along the world's y).
class ccc : public eng::Component {
public:
    void onStep() override;
};

/// A trigger pad that brings back a group's lotus flowers when the player steps on it.
class LotusSpring : public eng::Component, public eng::ContactListener {
public:
    eng::Ref<huaman> group;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<LotusSpring>& c);
};
