// Registers the user-interface subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "ui/UIBg.h"
#include "ui/UIBos.h"
#include "ui/UIHead.h"
#include "ui/UIMain.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"
#include "ui/Back.h"
#include "ui/Screens.h"
#include "ui/StagePanels.h"

// Each string repeats its class name exactly, so renaming a class means checking its string too,
// and a new component of this subsystem needs its own line here.
void registerUi() {
    eng::registerComponent<UIHead>("UIHead");
    eng::registerComponent<UIBos>("UIBos");
    eng::registerComponent<UIMain>("UIMain");
    // UIBg has no bind function of its own because it has no fields or operations to expose; only
    // the type and its name matter.
    eng::registerComponent<UIBg>("UIBg");
    eng::registerComponent<UISMain>("UISMain");
    eng::registerComponent<UIManger>("UIManger");
    eng::registerComponent<UIFH>("UIFH");
    eng::registerComponent<UIMMai>("UIMMai");
    eng::registerComponent<UIRole>("UIRole");
    eng::registerComponent<UISet>("UISet");
    eng::registerComponent<UIGKX>("UIGKX");
    eng::registerComponent<UIJL>("UIJL");
    eng::registerComponent<UIGz>("UIGz");
    eng::registerComponent<UIBack>("UIBack");
    eng::registerComponent<LocalText>("LocalText");
    eng::registerComponent<FrameCalls>("FrameCalls");
}
