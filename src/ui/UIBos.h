#pragma once
// UIBos: the boss health bar, portrait and name. The boss that starts or is reset tells it who it
// is (SetBoss) and its health; the bar itself shows only while the player is in the arena (the UI
// manager's Bos and ShowBos), from the arena entry until the run leaves the arena.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

class UIBos : public eng::Component {
public:
    static inline eng::Ref<UIBos> _UIBos;  // the newest instance
    eng::Ref<eng::Image> bl;               // the fill bar
    eng::Ref<eng::Image> nl, nq;           // not used by any operation
    eng::Ref<eng::Image> ico;              // the boss portrait
    eng::Ref<eng::Text> title;             // the boss's name
    std::string nameKey;                   // the translation key of the boss's name ("" for none)

    void onCreate() override { _UIBos = this; }
    void onStart() override;
    void onDestroyed() override;

    /// Fill = the skill boss's health / its maximum (from Bos._bos).
    void UpDateUI();
    /// Fill = `a`; exactly 0 hides the bar's own object.
    void UpDateUI(float a);
    void SetIco(std::string s);
    /// The boss of the stage: its portrait and the translation key of its name (shown in the
    /// language chosen, now and after each switch).
    void SetBoss(std::string picture, std::string key);

    static void bind(eng::ClassBuilder<UIBos>& c);

private:
    void retitle();
    int handle_ = 0;
};
