// Registers the user-interface subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "ui/UIBg.h"
#include "ui/UIBos.h"
#include "ui/UIHead.h"
#include "ui/UIMain.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"

void registerUi() {
    // The registered name is a separate string from the class and has to be kept in step with it
    // by hand.
    eng::registerComponent<UIHead>("UIHead");
    eng::registerComponent<UIBos>("UIBos");
    eng::registerComponent<UIMain>("UIMain");
    // UIBg declares no bind of its own, so it adds no fields or methods to reflection.
    eng::registerComponent<UIBg>("UIBg");
    eng::registerComponent<UISMain>("UISMain");
    eng::registerComponent<UIManger>("UIManger");
}
