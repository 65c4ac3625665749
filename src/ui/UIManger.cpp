#include "ui/UIManger.h"

#include "core/SceneObject.h"
#include "core/SingleInstance.h"
#include "core/World.h"
#include "common/Missing.h"
#include "gamestate/Gsen.h"
#include "inventory/ItemPanels.h"
#include "levels/SpainPos.h"
#include "player/Player.h"
#include "ui/StagePanels.h"
#include "ui/UIMain.h"
#include "ui/UISMain.h"

namespace {
void show(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* p = o.get()) p->setActive(on);
}
// The panel component on a panel object, or nullptr after one line naming it and the call.
template <class T>
T* panelOf(const eng::Ref<eng::SceneObject>& o, const std::string& who, const char* call) {
    T* panel = o ? o->getComponent<T>() : nullptr;
    if (!panel) reportMissing(who + " is not there: " + call + " reaches nothing");
    return panel;
}
}  // namespace

void UIManger::onCreate() {
    // The first scene loaded again: the manager already there keeps its panels.
    duplicate_ = !eng::claimSingleInstance(M, this);
    if (duplicate_) return;
    if (eng::SceneObject* overlay = object()->findChild("changeMap")) uimapchui = overlay;
    tttt.clear();
    for (eng::Text* t : object()->getComponentsInTree<eng::Text>(true)) tttt.emplace_back(t);
}

void UIManger::ZhongShang() { show(UIZhongShang, true); }

void UIManger::Shengli() {
    // The run is cleared when its victory panel shows: the time spent on the panel is not the run's.
    runCleared();
    show(UIShengli, true);
    show(UIZhongShang, false);
}

namespace {
// The boss bar belongs to the arena: a boss that starts or is reset elsewhere (the corridor, a
// next run) does not bring it up.
bool inArena() {
    const Player* p = Player::_Player.get();
    return p && p->guandi;
}
}  // namespace

void UIManger::Bos(bool a) { show(UIBos, a && inArena()); }

void UIManger::ShowBos() { Bos(true); }

void UIManger::mapchange(std::string netmap) {
    if (SpainPos* holder = SpainPos::ScenePos.get())
        holder->nextScene = netmap;
    else
        reportMissing("SpainPos.ScenePos is not there: UIManger.mapchange cannot set the next scene");
    mapchange();
}

// Leaves the stored next scene as it is.
void UIManger::mapchange() { show(uimapchui, true); }

void UIManger::hideDetail() { show(uiwp, false); }

void UIManger::Upzb(int a, std::string ic, int cont) {
    if (UIzhuangnbei* panel = panelOf<UIzhuangnbei>(UIzb, "the equipment panel UIzhuangnbei", "Updatebj"))
        panel->Updatebj(a, ic, cont);
    if (ic.empty()) hideDetail();
}

// Handles only the clearing of a quick slot: UpKj(1, "") disables k2 and hides the detail panel,
// while a non-empty picture or a slot other than 0 and 1 does nothing.
void UIManger::UpKj(int a, std::string s) {
    if ((a != 0 && a != 1) || !s.empty()) return;
    if (UISMain* hud = sm.get())
        if (eng::Image* icon = (a == 0 ? hud->k1 : hud->k2).get()) icon->setEnabled(false);
    hideDetail();
}

void UIManger::ShowXi(int a) {
    show(uiwp, true);
    if (UIWPxx* panel = panelOf<UIWPxx>(uiwp, "the item detail panel UIWPxx", "Show")) panel->Show(a);
}

void UIManger::bind(eng::ClassBuilder<UIManger>& c) {
    c.field("tttt", &UIManger::tttt);
    c.field("uiMain", &UIManger::uiMain);
    c.staticField("aaaa", &UIManger::aaaa);
    c.field("uimapchui", &UIManger::uimapchui);
    c.staticField("M", &UIManger::M);
    c.field("UIZhongShang", &UIManger::UIZhongShang);
    c.field("UIShengli", &UIManger::UIShengli);
    c.field("UIBos", &UIManger::UIBos);
    c.field("UIzb", &UIManger::UIzb);
    c.field("uiwp", &UIManger::uiwp);
    c.field("sm", &UIManger::sm);
    c.field("bcz", &UIManger::bcz);
    c.method("ZhongShang", &UIManger::ZhongShang);
    c.method("Shengli", &UIManger::Shengli);
    c.method("ShowShengli", &UIManger::ShowShengli);
    c.method("Bos", &UIManger::Bos);
    c.method("ShowBos", &UIManger::ShowBos);
    // mapchange has two signatures, so eng::overload must name the one meant; the bare member
    // pointer would be ambiguous.
    c.method("mapchange", eng::overload<std::string>(&UIManger::mapchange));
    c.method("mapchange", eng::overload<>(&UIManger::mapchange));
    c.method("Upzb", &UIManger::Upzb);
    c.method("UpKj", &UIManger::UpKj);
    c.method("ShowXi", &UIManger::ShowXi);
    c.method("CloseAllshengli", &UIManger::CloseAllshengli);
}
