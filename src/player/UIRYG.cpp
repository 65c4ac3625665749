/*
 * Turns a drag of the thumb into a direction and a distance held in static fields, using the
 * joystick helpers that UIYG.cpp defines. onStart has to run first because it sets the radius.
 */
#include "player/UIRYG.h"

#include "player/UIYG.h"

void UIRYG::onStart() {
    ScrollView::onStart();
    mRadius = joystick::thumbWidth(*this) * Dist;
    dir = eng::Vec3(0.0f);
}

void UIRYG::onDragMove(eng::PointerEvent& e) {
    ScrollView::onDragMove(e);
    if (!isDragging()) return;
    const eng::Vec2 p = joystick::clampThumb(*this, mRadius, e);
    // clampThumb returns the offset read back from the view, so the cap holds dist to mRadius
    // whatever the view reports.
    dist = std::min(glm::length(p), mRadius);
    v2 = joystick::normalised(p);
    dir.y = v2.x;
    dir.x = v2.y;
    Move = true;
    rq = joystick::lookAlong(dir);
}

void UIRYG::onDragEnd(eng::PointerEvent& e) {
    ScrollView::onDragEnd(e);
    dir = eng::Vec3(0.0f);
    Move = false;
    dist = 0.0f;
}

void UIRYG::bind(eng::ClassBuilder<UIRYG>& c) {
    c.field("mRadius", &UIRYG::mRadius);
    c.field("v2", &UIRYG::v2);
    c.staticField("dist", &UIRYG::dist);
    c.staticField("dir", &UIRYG::dir);
    c.staticField("Move", &UIRYG::Move);
}
