/*
 * Clamps a dragged thumb to a circle and publishes its negated unit direction in static fields.
 * Releasing it zeroes the direction and sends the player back to idle. The joystick helpers are
 * shared with UIRYG.
 */
#include "player/UIYG.h"

#include "common/Missing.h"
#include "player/Player.h"

namespace joystick {

eng::Vec2 normalised(eng::Vec2 v) {
    const float n = glm::length(v);
    return n > 0.0f ? v / n : eng::Vec2(0.0f);
}

eng::Quat lookAlong(eng::Vec3 d) { return glm::length(d) > 0.0f ? eng::lookRotation(d) : eng::Quat(1, 0, 0, 0); }

float thumbWidth(const eng::ScrollView& view) {
    const eng::LayoutRect* thumb = view.content.get();
    return thumb ? thumb->rectSize().x : 0.0f;
}

eng::Vec2 clampThumb(eng::ScrollView& view, float radius, const eng::PointerEvent& e) {
    eng::Vec2 p = e.position - e.pressPosition;
    const float n = glm::length(p);
    // With radius 50, a drag of (60, 80) has length 100 and becomes (30, 40). Shorter drags pass
    // unchanged.
    if (n > radius) p = p / n * radius;
    view.setContentPosition(view.restPosition() + p);
    return view.contentOffset();
}

}  // namespace joystick

void UIYG::onStart() {
    ScrollView::onStart();
    mRadius = joystick::thumbWidth(*this) * Dist;
    dir = eng::Vec3(0.0f);
}

void UIYG::onDragMove(eng::PointerEvent& e) {
    ScrollView::onDragMove(e);
    if (!isDragging()) return;
    // Normalising drops the length, so a slight deflection gives the same unit direction as a full
    // one; a zero offset gives zero.
    v2 = joystick::normalised(joystick::clampThumb(*this, mRadius, e));
    dir.x = -v2.x;
    dir.z = -v2.y;
    Move = true;
    rq = joystick::lookAlong(dir);
}

void UIYG::onDragEnd(eng::PointerEvent& e) {
    ScrollView::onDragEnd(e);
    dir = eng::Vec3(0.0f);
    Move = false;
    // Back to the idle animation (unless the player is dead).
    if (Player* p = Player::_Player.get())
        p->Idel();
    else
        reportMissing("Player._Player is not there: Idel reaches nothing");
}

void UIYG::bind(eng::ClassBuilder<UIYG>& c) {
    c.field("mRadius", &UIYG::mRadius);
    c.field("v2", &UIYG::v2);
    c.staticField("dir", &UIYG::dir);
    c.staticField("Move", &UIYG::Move);
}
