#include "ui/GameAside.h"

#include "player/Player.h"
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

void GameAside::bind(eng::ClassBuilder<GameAside>&) {}
