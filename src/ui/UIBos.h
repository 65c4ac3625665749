#pragma once
// UIBos: the boss health bar, portrait and name. It listens to the bosses (enemies/Boss.h): the
// boss that starts or is re-armed tells it who it is and its health, and each hit that counts
// its new fraction; the bar itself shows only while the player is in the arena (the UI manager's
// Bos and ShowBos), from the arena entry until the run leaves the arena.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"
#include "widgets/Text.h"

class Boss;

class UIBos : public eng::Component {
public:
    static inline eng::Ref<UIBos> _UIBos;  // the newest instance: the one the bosses reach
    eng::Ref<eng::Image> bl;               // the fill bar
    eng::Ref<eng::Image> nl, nq;           // not used by any operation
    eng::Ref<eng::Image> ico;              // the boss portrait
    eng::Ref<eng::Text> title;             // the boss's name
    std::string nameKey;                   // the translation key of the boss's name ("" for none)

    void onCreate() override;
    void onStart() override;
    void onDestroyed() override;

    /// Fill = `a`; exactly 0 hides the bar's own object.
    void UpDateUI(float a);
    void SetIco(std::string s);
    /// The boss of the stage: its portrait and the translation key of its name (shown in the
    /// language chosen, now and after each switch).
    void SetBoss(std::string picture, std::string key);

    static void bind(eng::ClassBuilder<UIBos>& c);

private:
    void retitle();
    int handle_ = 0;      // the language listener
    int bossHandle_ = 0;  // the bosses' listener
};
