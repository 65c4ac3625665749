/*
 * Switches the UI root and the player off when enabled and on again when disabled. It keeps
 * references to just the objects it switched off itself, so one that was already inactive stays
 * inactive afterwards. Meanwhile the frame check turns the back key into a scene load.
 */
#include "ui/GameAside.h"

#include "input/Keys.h"
#include "core/Log.h"
#include "core/World.h"
#include "player/Player.h"
#include "scene/SceneManager.h"
#include "ui/UIManger.h"

namespace {
eng::Ref<eng::SceneObject> setAside(eng::SceneObject* o) {
    if (!o || !o->activeSelf()) return {};
    o->setActive(false);
    return o;
}
}  // namespace

void GameAside::onEnabled() {
    if (UIManger* m = UIManger::M.get()) ui_ = setAside(m->object());
    if (Player* p = Player::_Player.get()) player_ = setAside(p->object());
}

void GameAside::onDisabled() {
    if (eng::SceneObject* o = ui_.get()) o->setActive(true);
    if (eng::SceneObject* o = player_.get()) o->setActive(true);
    ui_ = {};
    player_ = {};
}

void GameAside::onFrame() {
    const bool held = eng::keys::isHeld(eng::Key::Escape);
    // Acts on the change from up to down, so holding Escape requests one load.
    if (held && !wasHeld_) {
        eng::SceneManager* scenes = world().module<eng::SceneManager>();
        if (scenes && scenes->hasScene(back)) scenes->requestLoad(back);
        else eng::log().once(eng::LogLevel::Error, "GameAside on \"" + object()->path() + "\": no scene \"" + back + "\" for the back key");
    }
    wasHeld_ = held;
}

void GameAside::bind(eng::ClassBuilder<GameAside>& c) { c.field("back", &GameAside::back); }
