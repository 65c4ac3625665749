#pragma once
// Small test components the scenes may carry: a button target that shows an object, two
// physics push testers, and components with no behaviour.
#include "core/Bind.h"
#include "core/Component.h"
#include "physics/Physics.h"
#include "widgets/ScrollView.h"

class uitest : public eng::Component {
public:
    eng::Ref<eng::SceneObject> g;
    /// Activates g (called by a button).
    void sssssss();
    static void bind(eng::ClassBuilder<uitest>& c);
};

/// Pushes its body along its own forward direction each frame.
class testt2 : public eng::Component {
public:
    float li = 0.0f;  // force multiplier
    eng::Ref<eng::Body> rgbd;
    void onFrame() override;
    static void bind(eng::ClassBuilder<testt2>& c);
};

/// Pushes its body forwards (ccccc) or backwards, the force given in the body's own axes.
class phytest : public eng::Component {
public:
    bool ccccc = true;
    eng::Ref<eng::Body> rg;
    float spped = 0.0f;   // forward force
    float spped2 = 0.0f;  // backward force
    void onFrame() override;
    static void bind(eng::ClassBuilder<phytest>& c);
};

class debugu : public eng::Component {
public:
    eng::Ref<eng::ScrollView> sc;
    static eng::Ref<debugu> de;
    static void bind(eng::ClassBuilder<debugu>& c);
};

class dontdestry : public eng::Component {};
class testt : public eng::Component {};
