// Registers the appearance subsystem's classes with reflection; nothing else.
#include "appearance/CharacterCombine.h"
#include "appearance/DressingRoom.h"
#include "appearance/SkinCombine.h"
#include "appearance/Variants.h"
#include "core/Bind.h"

// Each string is the name its class is looked up by, as in the byname functions, so it must keep
// matching the text used there even if the C++ class is renamed. Before this runs, such lookups
// find nothing.
void registerAppearance() {
    eng::registerComponent<TriggerClothes>("TriggerClothes");
    eng::registerComponent<CharacterCombine>("CharacterCombine");
    eng::registerComponent<DressingRoom>("DressingRoom");
    eng::registerComponent<kkk>("kkk");
    eng::registerComponent<SceneDoor>("SceneDoor");
    eng::registerComponent<hebing>("hebing");
    eng::registerComponent<skinmesh>("skinmesh");
    eng::registerComponent<skincombb>("skincombb");
    eng::registerComponent<SkinMmeshC>("SkinMmeshC");
    eng::registerComponent<Test>("Test");
}
