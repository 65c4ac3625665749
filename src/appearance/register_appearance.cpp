// Registers the appearance subsystem's classes with reflection; nothing else.
#include "appearance/CharacterCombine.h"
#include "appearance/DressingRoom.h"
#include "appearance/SkinCombine.h"
#include "core/Bind.h"

void registerAppearance() {
    eng::registerComponent<TriggerClothes>("TriggerClothes");
    eng::registerComponent<CharacterCombine>("CharacterCombine");
    eng::registerComponent<DressingRoom>("DressingRoom");
    eng::registerComponent<kkk>("kkk");
    eng::registerComponent<SceneDoor>("SceneDoor");
}
