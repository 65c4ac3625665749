// Registers every class of the game with reflection, subsystem by subsystem.
#include "register_game.h"

#include "adnet/SimulatedAdNetwork.h"
#include "animation/Animation.h"
#include "physics/Physics.h"
#include "render/FrameCapture.h"
#include "widgets/Text.h"

void registerGamestate();
void registerPlayer();
void registerLevels();
void registerDiagnostics();
void registerUi();
void registerJoysticks();
void registerAds();
void registerEffects();

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::registerUiTypes();
    eng::registerPhysicsTypes();
    eng::registerRenderTypes();
    eng::registerAnimationTypes();
    eng::ads::registerAdTypes();
    registerGamestate();
    registerPlayer();
    registerLevels();
    registerDiagnostics();
    registerUi();
    registerJoysticks();
    registerAds();
    registerEffects();
}
