// The back key, the pause panel, translated texts outside the UI root, per-frame calls.
#include "ui/Back.h"

#include "ads/AdMobile.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "gamestate/Language.h"
#include "input/Keys.h"
#include "scene/SceneManager.h"
#include "levels/SpainPos.h"
#include "ui/Screens.h"
#include "ui/UIManger.h"
#include "widgets/Text.h"

namespace {
// False for an empty reference, and for an object that is itself on but sits under an inactive
// parent.
bool shown(const eng::Ref<eng::SceneObject>& o) {
    eng::SceneObject* p = o.get();
    return p && p->activeInHierarchy();
}
// An empty reference is ignored, so a panel may be left unset.
void show(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

// ---- cover ----------------------------------------------------------------------------------

bool cover::adShowing() {
    AdMobile* ad = AdMobile::_instance.get();
    return ad && ad->fullScreenShowing();
}

// An absent menu, UIBack or UI manager counts as not covering, and the test moves on to the next
// one.
bool cover::stageCovered() {
    if (UIMMai* menu = UIMMai::menu.get())
        if (menu->object()->activeInHierarchy()) return true;
    if (UIBack* b = UIBack::back.get())
        if (b->paused()) return true;
    if (UIManger* m = UIManger::M.get())
        if (shown(m->uimapchui)) return true;
    return adShowing();
}

// ---- UIBack ---------------------------------------------------------------------------------

void UIBack::onCreate() {
    // The first instance keeps the place; a later one returns early from onFrame, so one key press
    // is not handled twice.
    if (!back) back = this;
}

void UIBack::onFrame() {
    if (back.get() != this) return;
    if (eng::keys::wentDown(eng::Key::Escape)) Back();
    // A full-screen advertisement that closes gives back the time scale it found; the pause
    // panel keeps the game still for as long as it shows.
    if (paused_) eng::timeState().scale = 0.0f;
}

// Handles one layer per press, in the order tested. True means this call acted itself; the menu's
// own answer is passed on, and false leaves the screen as it was.
bool UIBack::Back() {
    // A full-screen advertisement is the open screen: its close button (or its end) is the way
    // out, and nothing behind it answers the key.
    if (cover::adShowing()) return false;
    if (UIMMai* menu = UIMMai::menu.get())
        if (menu->object()->activeInHierarchy()) return menu->Back();
    // From the settings, the first press returns to the card and the second resumes the game.
    if (paused_) {
        if (shown(pauseSettings)) {
            show(pauseSettings, false);
            show(pauseCard, true);
        } else {
            Resume();
        }
        return true;
    }
    UIManger* m = UIManger::M.get();
    if (m && shown(m->uiwp)) {
        show(m->uiwp, false);
        return true;
    }
    if (m && shown(m->UIzb)) {
        show(m->UIzb, false);
        return true;
    }
    // While one of these screens shows, the key neither closes it nor opens the pause panel over
    // it.
    for (const auto& a : answer)
        if (shown(a)) return false;
    if (m && (shown(m->UIZhongShang) || shown(m->UIShengli) || shown(m->uimapchui))) return false;
    Pause();
    return true;
}

void UIBack::Pause() {
    // A second call would read the zero scale set by the first and overwrite the saved one.
    if (paused_) return;
    // A scale of 0.5 is saved as 0.5, but 0 is saved as 1, so Resume cannot leave time stopped.
    savedScale_ = eng::time::scale() > 0.0f ? eng::time::scale() : 1.0f;
    paused_ = true;
    eng::timeState().scale = 0.0f;
    show(pausePanel, true);
}

// The panels are reset even when not paused, so the next pause opens on the card; the scale is
// restored only if Pause had stored one.
void UIBack::Resume() {
    show(pauseSettings, false);
    show(pauseCard, true);
    show(pausePanel, false);
    if (!paused_) return;
    paused_ = false;
    eng::timeState().scale = savedScale_;
}

void UIBack::Settings() {
    // One panel at a time: the settings take the card's place (its texts would show through).
    show(pauseCard, false);
    show(pauseSettings, true);
}

void UIBack::ToMenu() {
    // Resuming first clears paused_, so onFrame no longer forces the scale to zero during the
    // change.
    Resume();
    std::string scene = menuScene;
    eng::SceneManager* sm = world().module<eng::SceneManager>();
    // An empty menuScene falls back to the manager's first scene.
    if (scene.empty() && sm) scene = sm->firstScene();
    UIManger* m = UIManger::M.get();
    if (!m || !SpainPos::ScenePos) {
        eng::log().error("back to the main menu: no UI manager or stage to change from; scene \"" + scene +
                         "\" loads at once");
        if (sm) sm->requestLoad(scene);
        return;
    }
    m->mapchange(scene);
}

void UIBack::bind(eng::ClassBuilder<UIBack>& c) {
    c.field("pausePanel", &UIBack::pausePanel);
    c.field("pauseSettings", &UIBack::pauseSettings);
    c.field("pauseCard", &UIBack::pauseCard);
    c.field("answer", &UIBack::answer);
    c.field("menuScene", &UIBack::menuScene);
    c.staticField("back", &UIBack::back);
    c.method("Back", &UIBack::Back);
    c.method("Pause", &UIBack::Pause);
    c.method("Resume", &UIBack::Resume);
    c.method("Settings", &UIBack::Settings);
    c.method("ToMenu", &UIBack::ToMenu);
    c.method("paused", &UIBack::paused);
}

// ---- LocalText ------------------------------------------------------------------------------

void LocalText::translate() {
    Language* l = Language::l.get();
    eng::Text* t = object()->getComponent<eng::Text>();
    if (!l || !t) return;
    // Without a key, the object's own name is looked up.
    const std::string k = key.empty() ? object()->name() : key;
    // The language value is shifted by two: 0 asks for index 2, 1 for index 3.
    const std::string s = l->Getstring(k, static_cast<int>(l->curlan) + 2);
    // A result equal to the key counts as no translation: it fills an empty text but does not
    // replace an existing one.
    if (s != k || t->text.empty()) t->text = s;
}

// Translates on every enable, which picks up a language changed in the meantime, but subscribes
// once: a nonzero handle_ marks that as done. If no Language exists yet, the next enable tries
// again.
void LocalText::onEnabled() {
    translate();
    if (handle_ == 0)
        if (Language* l = Language::l.get()) {
            // The handler holds a reference and checks it on each call, instead of capturing a
            // bare this pointer.
            eng::Ref<LocalText> self(this);
            handle_ = l->addChangeHandle([self](GLanguage) {
                if (LocalText* p = self.get()) p->translate();
            });
        }
}

void LocalText::onDestroyed() {
    if (Language* l = Language::l.get())
        if (handle_) l->removeChangeHandle(handle_);
}

void LocalText::bind(eng::ClassBuilder<LocalText>& c) {
    c.field("key", &LocalText::key);
    c.method("translate", &LocalText::translate);
}

// ---- FrameCalls -----------------------------------------------------------------------------

void FrameCalls::onFrame() { eng::invokeCalls(calls, *this, "frame"); }

void FrameCalls::bind(eng::ClassBuilder<FrameCalls>& c) { c.field("calls", &FrameCalls::calls); }
