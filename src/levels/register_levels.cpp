// Registers the levels subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "levels/LevelM.h"
#include "levels/LoadingScreens.h"
#include "levels/MapChangeMap.h"
#include "levels/SceneLoaders.h"
#include "levels/SpainPos.h"
#include "levels/UIMapChange.h"

// Ties each levels class to a string name, the same as its C++ name, in one call that takes
// components and plain structs by separate routes.
void registerLevels() {
    eng::registerComponent<SpainPos>("SpainPos");
    eng::registerComponent<LevelM>("LevelM");
    eng::registerComponent<MapChangeMap>("MapChangeMap");
    eng::registerComponent<UIMapChange>("UIMapChange");
    eng::registerComponent<UIProgressBar>("UIProgressBar");
    eng::registerComponent<UIChangmapPb>("UIChangmapPb");
    eng::registerComponent<SceneManger1>("SceneManger1");
    eng::registerComponent<Scene>("Scene");
    // SceManger and StageArea do not derive from eng::Component, so they go in as records;
    // StageArea is the element type of the areas list that StageBounds binds.
    eng::registerRecord<SceManger>("SceManger");
    eng::registerRecord<StageArea>("StageArea");
    eng::registerComponent<StageBounds>("StageBounds");
}
