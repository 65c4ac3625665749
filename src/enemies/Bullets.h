#pragma once
// Bullets: a scene object that flies along its own forward axis (+Z) at a constant speed and
// reacts when its trigger volume touches another collider. Three kinds are pooled in a FIFO of
// idle bullets owned by whoever fires them:
//   zdd    the player's, launched by atkkk.Atk1 (an event of the attack clip), pool Player.jn;
//   boszd  the black warrior's, launched by BosHws.atk1, pool BosHws.zdq.
// A bullet object carries a trigger Collider and a kinematic Body beside its component.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"
#include "render/MeshRenderer.h"

/// The player's bullet emitter, on the player's model (beside its animation controller).
class atkkk : public eng::Component {
public:
    eng::Ref<eng::SceneObject> g;       // the bullet launched last
    eng::Ref<eng::SceneObject> jineng;  // the launch point
    std::string gaa;                    // the bullet template

    void Atk1();
    void ssssaa() {}
    static void bind(eng::ClassBuilder<atkkk>& c);
};

/// The player's bullet. It ignores the player's own colliders and the bullets of either side
/// (tags "zd" and "bosszd"); on a collider tagged "bos" it hits the boss that owns it (Boss.h).
class zdd : public eng::Component, public eng::ContactListener {
public:
    eng::Vec3 yspos{0.0f};
    float distance = 0.0f;
    float Speed = 0.0f;
    eng::Ref<eng::SceneObject> target;
    bool ccccc = false;  // retired by range

    void onEnabled() override;
    void onFrame() override;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<zdd>& c);

private:
    void retire();
};

/// The black warrior's bullet: aims at the player, flies detached from the muzzle, and hangs
/// under it again when idle. Only the player's colliders stop it.
class boszd : public eng::Component, public eng::ContactListener {
public:
    eng::Vec3 yspos{0.0f};
    std::int32_t shanghail = 100;
    eng::Ref<eng::SceneObject> part;  // the muzzle it came from
    float distance = 0.0f;
    float Speed = 0.0f;
    eng::Ref<eng::SceneObject> target;
    bool ccccc = false;

    void onEnabled() override;
    void onFrame() override;
    void onOverlapBegin(const eng::Contact& c) override;
    static void bind(eng::ClassBuilder<boszd>& c);

private:
    void home();
    eng::Vec3 forward_{0.0f, 0.0f, 1.0f};
};

namespace enemies {
/// Makes an object from a template (inactive templates stay inactive), or nullptr after one
/// log line naming the component and the template.
eng::SceneObject* make(eng::Component* who, const std::string& templ, eng::SceneObject* parent);
/// Logs `line` once.
void reportOnce(const std::string& line);
/// Sets a float or a colour of `r`'s own material; a property its shader does not declare is
/// logged once, naming the component, the renderer's object and the property (the value is
/// still kept).
void setFloat(const eng::Component* who, eng::MeshRenderer* r, const std::string& name, float v);
void setColor(const eng::Component* who, eng::MeshRenderer* r, const std::string& name, eng::Vec4 v);
}  // namespace enemies
