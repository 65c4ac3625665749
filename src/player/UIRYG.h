#pragma once
// UIRYG: the view joystick (right). Publishes the thumb's direction as (y, x, 0), so dir.x
// carries the vertical and dir.y the horizontal deflection, and its distance from rest, which
// sets the turning rate.
#include "core/Bind.h"
#include "core/Math.h"
#include "widgets/ScrollView.h"

class UIRYG : public eng::ScrollView {
public:
    float mRadius = 0.0f;
    static constexpr float Dist = 0.5f;
    static inline float dist = 0.0f;         // 0..mRadius; 0 when released
    eng::Vec2 v2{0.0f};
    static inline eng::Vec3 dir{0.0f};
    static inline eng::Quat rq{1, 0, 0, 0};
    static inline bool Move = false;

    void onStart() override;
    void onDragMove(eng::PointerEvent& e) override;
    void onDragEnd(eng::PointerEvent& e) override;

    static void bind(eng::ClassBuilder<UIRYG>& c);
};
