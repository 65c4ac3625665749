// Registers the two virtual joysticks with reflection; nothing else.
#include "core/Bind.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "widgets/ScrollView.h"

void registerJoysticks() {
    eng::registerComponent<UIYG, eng::ScrollView>("UIYG");
    eng::registerComponent<UIRYG, eng::ScrollView>("UIRYG");
}
