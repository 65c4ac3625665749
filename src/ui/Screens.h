#pragma once
// The small screens of a run, each bound to buttons and fields in the scene:
//   UIFH    the defeat panel's two revive buttons (in place, then the rewarded advertisement;
//           at the stage start, then the second interstitial); the revival never waits for
//           the advertisement, and either adds 1 to the game state's revival count.
//   UIMMai  the main menu: its sub-panels, and the interstitial shown each time it opens.
//   UIRole  the name screen: the name field and the coins; saves the name when closed.
//   UISet   the settings screen: the five language buttons, applied at once; saves when closed.
// Every advertisement call is skipped when no ad component has started.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "gamestate/GLanguage.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "widgets/Text.h"

class UIFH : public eng::Component {
public:
    void Fuhuo();   // revive in place
    void Fuhuo1();  // revive at the stage start

    static void bind(eng::ClassBuilder<UIFH>& c);
};

class UIMMai : public eng::Component {
public:
    eng::Ref<eng::SceneObject> danqian;  // the sub-panel chosen last
    eng::Ref<eng::SceneObject> level;    // shown when the menu starts
    eng::Ref<eng::SceneObject> role;
    eng::Ref<eng::SceneObject> set;
    eng::Ref<eng::SceneObject> abot;
    eng::Ref<eng::SceneObject> gKx;
    /// The question asked before the game quits (the back key on the menu's first page).
    eng::Ref<eng::SceneObject> quitAsk;

    static inline eng::Ref<UIMMai> menu;  // the menu that started last

    void onStart() override;
    void onEnabled() override;

    void ColseA();
    void Sett(eng::Ref<eng::SceneObject> g);
    /// Sett, then shows `g`: what a menu button does.
    void Open(eng::Ref<eng::SceneObject> g);
    /// The back key on the menu: a question or a sub-panel other than the first page closes
    /// (the first page shows again); on the first page the quit question opens. Returns true.
    bool Back();
    /// The quit question's answers.
    void AskQuit();
    void QuitYes();
    void QuitNo();

    static void bind(eng::ClassBuilder<UIMMai>& c);
};

class UIRole : public eng::Component {
public:
    eng::Ref<eng::Text> jb;           // the coins
    eng::Ref<eng::InputField> iput;   // the name field
    /// The most code points a name keeps; a longer one is cut, with a line in the log.
    static constexpr int kMaxName = 16;

    void onStart() override;
    void onEnabled() override;
    void onDisabled() override;
    void InputName();

    /// Whether `name` can be saved; `why` says what is wrong when it cannot.
    static bool validName(const std::string& name, std::string& why);

    static void bind(eng::ClassBuilder<UIRole>& c);

private:
    std::string stored_;
};

class UISet : public eng::Component {
public:
    eng::Ref<eng::Image> zh_j, zh_f, en, jp, ko;
    std::string back;   // the picture of an unselected language button
    std::string front;  // the picture of the selected one
    GLanguage tp = GLanguage::zh_j;
    GLanguage lgl = GLanguage::zh_j;

    void onStart() override;
    void onEnabled() override;
    void onDisabled() override;
    void LgSet(GLanguage lg);
    void LgSet(int lg);

    static void bind(eng::ClassBuilder<UISet>& c);

private:
    bool started_ = false;
};
