/*
 * Rebuilds the camera's pose from the player's rig on each late frame, so a shake's offset from
 * one frame does not carry into the next. The start step only records an offset and hands the
 * player this object's camera; the late step looks the rig up again through Player::_Player.
 */
#include "player/FollowCamera.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "effects/CameraShake.h"
#include "player/Player.h"
#include "render/Camera.h"

void FollowCamera::onStart() {
    Player* p = Player::_Player.get();
    if (!p || !p->pl) {
        eng::log().error("FollowCamera on \"" + object()->path() + "\": no player rig (Player._Player.pl) to follow");
        return;
    }
    offest = object()->position() - p->pl->position();
    // Player::onStart may also fill this field, with the main camera; Player::chushi later
    // switches the stored camera back on.
    p->mCamera = object()->getComponent<eng::Camera>();
}

void FollowCamera::onLateFrame() {
    Player* p = Player::_Player.get();
    eng::SceneObject* anchor = p ? p->cam.get() : nullptr;
    eng::SceneObject* aim = p ? p->pl.get() : nullptr;
    if (!anchor || !aim) return;
    object()->setPosition(anchor->position());
    object()->lookAt(aim->position(), eng::kUp);
    // A big hit's shake moves the camera off this rest for a moment (never along the view).
    if (const CameraShake* s = getComponent<CameraShake>()) s->apply(*object());
}

void FollowCamera::bind(eng::ClassBuilder<FollowCamera>& c) {
    c.field("offest", &FollowCamera::offest);
    c.field("target", &FollowCamera::target);
    c.field("speed", &FollowCamera::speed);
    c.field("rspeed", &FollowCamera::rspeed);
}
