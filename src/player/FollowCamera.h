#pragma once
// FollowCamera: on the game camera. After each frame's updates it sits at the player's camera
// anchor `cam` and looks at its aim point `pl`, so it moves and turns rigidly with the rig; a
// CameraShake beside it then moves it off that rest while a shake runs.
#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"

class FollowCamera : public eng::Component {
public:
    eng::Vec3 offest{0.0f};               // position minus the aim point at start; not read again
    eng::Ref<eng::SceneObject> target;    // not used
    float speed = 1.0f;                   // not used
    float rspeed = 0.0f;                  // not used

    void onStart() override;
    void onLateFrame() override;

    static void bind(eng::ClassBuilder<FollowCamera>& c);
};
