#pragma once
// UIManger ("UI manager"): the single owner of the game's panels, kept across scene loads. The
// player, the bosses, the backpack and the level volumes show and hide panels only through its
// operations, reached through UIManger::M. "Show" activates a panel's object, "hide" deactivates it.
#include <string>
#include <vector>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Text.h"
#include "ui/UIMain.h"
#include "ui/UISMain.h"

class UIManger : public eng::Component {
public:
    std::vector<eng::Ref<eng::Text>> tttt;     // every text below the manager, taken at creation
    eng::Ref<UIMain> uiMain;                   // not used by any operation
    static inline bool aaaa = false;           // not used by any operation
    eng::Ref<eng::SceneObject> uimapchui;      // the map-change overlay (the child "changeMap")
    static inline eng::Ref<UIManger> M;        // the single instance
    eng::Ref<eng::SceneObject> UIZhongShang;   // the defeat panel ("heavily wounded")
    eng::Ref<eng::SceneObject> UIShengli;      // the victory panel
    eng::Ref<eng::SceneObject> UIBos;          // the boss health bar; may be empty
    // The equipment panel (UIzhuangnbei, "equipment") and the item detail panel (UIWPxx, "item
    // details"): held by their objects, their components found on them.
    eng::Ref<eng::SceneObject> UIzb;
    eng::Ref<eng::SceneObject> uiwp;
    eng::Ref<UISMain> sm;                      // the battle HUD
    eng::Ref<eng::SceneObject> bcz;            // shown by the player's victory walk

    void onCreate() override;

    void ZhongShang();
    void Shengli();
    void ShowShengli() { Shengli(); }
    void Bos(bool a);
    void ShowBos();
    void mapchange(std::string netmap);
    void mapchange();
    /// Pictures are asset paths; "" is no picture.
    void Upzb(int a, std::string ic, int cont);
    void UpKj(int a, std::string s);
    void ShowXi(int a);
    void CloseAllshengli() {}

    bool isDuplicate() const { return duplicate_; }

    static void bind(eng::ClassBuilder<UIManger>& c);

private:
    void hideDetail();
    bool duplicate_ = false;
};
