// The health bars: UIHead (the player's) and UIBos (the boss's).
#include "core/SceneObject.h"
#include "common/ByName.h"
#include "player/Player.h"
#include "gamestate/Language.h"
#include "ui/UIBos.h"
#include "ui/UIHead.h"

namespace {
// cur / max in floating point from two int fields read by name; nothing when they are not there.
std::optional<float> ratio(const std::string& cls, const std::string& field, const std::vector<std::string>& record,
                           const char* cur, const char* max, const std::string& who) {
    std::vector<std::string> a = record, b = record;
    a.push_back(cur);
    b.push_back(max);
    auto c = byname::read(cls, field, a);
    auto m = byname::read(cls, field, b);
    if (!c || !m || !c->isNumber() || !m->isNumber()) {
        byname::reportOnce(cls + "." + field + " is not there: " + who + " reaches nothing");
        return std::nullopt;
    }
    // A maximum of 0 would divide by zero: the bar shows empty.
    if (m->asFloat() <= 0.0) return 0.0f;
    return static_cast<float>(c->asFloat()) / static_cast<float>(m->asFloat());
}
}  // namespace

void UIHead::Set() {
    const Player* p = Player::_Player.get();
    if (!p) return byname::reportOnce("Player._Player is not there: UIHead.Set reaches nothing");
    // A maximum of 0 would divide by zero: the bar shows empty.
    Set(p->pd.blood > 0 ? static_cast<float>(p->pd.curBlood) / static_cast<float>(p->pd.blood) : 0.0f);
}

void UIHead::Set(float fill) {
    if (eng::Image* i = im.get()) i->setFill(fill);
}

void UIHead::bind(eng::ClassBuilder<UIHead>& c) {
    c.field("im", &UIHead::im);
    c.method("Set", eng::overload<>(&UIHead::Set));
    c.method("Set", eng::overload<float>(&UIHead::Set));
}

void UIBos::UpDateUI() {
    if (auto f = ratio("Bos", "_bos", {}, "curblood", "blood", "UIBos.UpDateUI")) UpDateUI(*f);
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
    c.method("UpDateUI", eng::overload<>(&UIBos::UpDateUI));
    c.method("UpDateUI", eng::overload<float>(&UIBos::UpDateUI));
    c.method("SetIco", &UIBos::SetIco);
}
