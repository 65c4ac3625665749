#pragma once
// UIYG: the movement joystick (left). A scroll view whose content is the thumb: the toolkit
// moves the thumb with the finger, this clamps it to a circle and publishes the direction in
// static fields that the player reads each physics step.
#include <functional>
#include <utility>
#include <vector>

#include "core/Bind.h"
#include "core/Math.h"
#include "widgets/ScrollView.h"

class UIYG : public eng::ScrollView {
public:
    using yd = std::function<void(eng::Vec3 v)>;  // "move" handlers
    using stop = std::function<void(bool st)>;     // "stop" handlers

    float mRadius = 0.0f;                    // the thumb's travel, thumb width × Dist
    static constexpr float Dist = 0.5f;
    eng::Vec2 v2{0.0f};                      // the thumb's last normalised offset
    static inline eng::Vec3 dir{0.0f};       // (-x, 0, -y) of the normalised offset; zero when released
    static inline eng::Quat rq{1, 0, 0, 0};  // looking along dir; nothing reads it
    static inline bool Move = false;         // a drag is in progress
    static inline std::vector<std::pair<int, yd>> yddc;   // handlers that are never raised
    static inline std::vector<std::pair<int, stop>> est;  // handlers that are never raised
    std::vector<yd> sss;                     // not used

    void onStart() override;
    void onDragMove(eng::PointerEvent& e) override;
    void onDragEnd(eng::PointerEvent& e) override;

    /// Adding returns an id that removes the handler again.
    static int addYddc(yd h) { return add(yddc, std::move(h)); }
    static void removeYddc(int id) { remove(yddc, id); }
    static int addEst(stop h) { return add(est, std::move(h)); }
    static void removeEst(int id) { remove(est, id); }

    static void bind(eng::ClassBuilder<UIYG>& c);

private:
    template <class H>
    static int add(std::vector<std::pair<int, H>>& list, H h) {
        static int next = 0;
        list.emplace_back(++next, std::move(h));
        return next;
    }
    template <class H>
    static void remove(std::vector<std::pair<int, H>>& list, int id) {
        std::erase_if(list, [id](const auto& e) { return e.first == id; });
    }
};

namespace joystick {
/// Puts the thumb of `view` where the finger has moved it since the press, one to one, kept
/// within `radius` of rest (the scroll view's rubber band would shrink the deflection), through
/// the scroll view's own positioning; returns the thumb's offset afterwards.
eng::Vec2 clampThumb(eng::ScrollView& view, float radius, const eng::PointerEvent& e);
/// `v` / |v|, or zero for a zero vector.
eng::Vec2 normalised(eng::Vec2 v);
/// The orientation looking along `d`, identity for a zero vector.
eng::Quat lookAlong(eng::Vec3 d);
/// The thumb's width, or 0 without a thumb.
float thumbWidth(const eng::ScrollView& view);
}  // namespace joystick
