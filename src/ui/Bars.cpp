// The health bars: UIHead (the player's) and UIBos (the boss's).
#include "core/SceneObject.h"
#include "enemies/Boss.h"
#include "gamestate/Language.h"
#include "ui/UIBos.h"
#include "ui/UIHead.h"

void UIHead::Set(float fill) {
    if (eng::Image* i = im.get()) i->setFill(fill);
}

void UIHead::bind(eng::ClassBuilder<UIHead>& c) {
    c.field("im", &UIHead::im);
    c.method("Set", &UIHead::Set);
}

void UIBos::onCreate() {
    _UIBos = this;
    // Only the newest bar is told, as only it is reached through _UIBos.
    eng::Ref<UIBos> self(this);
    bossHandle_ = bosses::listen([self](Boss& boss, bosses::News news) {
        UIBos* bar = self.get();
        if (!bar || bar != _UIBos.get()) return;
        if (news == bosses::News::Announced) bar->SetBoss(boss.portrait(), boss.nameKey());
        if (news != bosses::News::Fell) bar->UpDateUI(boss.healthFraction());
    });
}

void UIBos::UpDateUI(float a) {
    if (eng::Image* i = bl.get()) i->setFill(a);
    if (a == 0.0f) object()->setActive(false);
}

void UIBos::SetIco(std::string s) {
    if (eng::Image* i = ico.get()) i->picture = s;
}

void UIBos::SetBoss(std::string picture, std::string key) {
    if (!picture.empty()) SetIco(picture);
    nameKey = std::move(key);
    retitle();
}

void UIBos::retitle() {
    eng::Text* t = title.get();
    Language* l = Language::l.get();
    if (!t || nameKey.empty()) return;
    t->text = l ? l->Getstring(nameKey, static_cast<int>(l->curlan) + 2) : nameKey;
}

void UIBos::onStart() {
    // The name follows the language: the localisation component retranslates the bar's text by
    // its object's name first, then tells its listeners, of which this puts the boss's own back.
    if (Language* l = Language::l.get()) {
        eng::Ref<UIBos> self(this);
        handle_ = l->addChangeHandle([self](GLanguage) {
            if (UIBos* b = self.get()) b->retitle();
        });
    }
    retitle();
}

void UIBos::onDestroyed() {
    if (Language* l = Language::l.get())
        if (handle_) l->removeChangeHandle(handle_);
    bosses::stopListening(bossHandle_);
}

void UIBos::bind(eng::ClassBuilder<UIBos>& c) {
    c.staticField("_UIBos", &UIBos::_UIBos);
    c.field("bl", &UIBos::bl);
    c.field("title", &UIBos::title);
    c.field("nameKey", &UIBos::nameKey);
    c.method("SetBoss", &UIBos::SetBoss);
    c.field("nl", &UIBos::nl);
    c.field("nq", &UIBos::nq);
    c.field("ico", &UIBos::ico);
    c.method("UpDateUI", &UIBos::UpDateUI);
    c.method("SetIco", &UIBos::SetIco);
}
