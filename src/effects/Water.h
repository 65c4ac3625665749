#pragma once
// Water that moves: a surface drawn with shaders/water.glsl reads the seconds its ripples have run
// from "_Time" on its renderer's material, which this component advances every frame.
//
//   {"kind": "MeshRenderer", "fields": {"shader": "shaders/water.glsl", "color": [0.2, 0.5, 0.6, 1]}},
//   {"kind": "Ripples", "fields": {"speed": 1.0}}
#include "core/Bind.h"
#include "core/Component.h"

class Ripples : public eng::Component {
public:
    float speed = 1.0f;  // ripple seconds a second of play
    float seconds = 0.0f;

    void onFrame() override;
    static void bind(eng::ClassBuilder<Ripples>& c);

private:
    bool reported_ = false;
};
