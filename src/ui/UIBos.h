#pragma once
// UIBos: the boss health bar and portrait.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Image.h"

class UIBos : public eng::Component {
public:
    static inline eng::Ref<UIBos> _UIBos;  // the newest instance
    eng::Ref<eng::Image> bl;               // the fill bar
    eng::Ref<eng::Image> nl, nq;           // not used by any operation
    eng::Ref<eng::Image> ico;              // the boss portrait

    void onCreate() override { _UIBos = this; }

    /// Fill = the skill boss's health / its maximum (from Bos._bos).
    void UpDateUI();
    /// Fill = `a`; exactly 0 hides the bar's own object.
    void UpDateUI(float a);
    void SetIco(std::string s);

    static void bind(eng::ClassBuilder<UIBos>& c);
};
