// Registers every class of the game with reflection, subsystem by subsystem: the game's one
// registration hook, which the runtime calls once after the engine's own types.
#include "register_game.h"

void registerGamestate();
void registerPlayer();
void registerLevels();
void registerDiagnostics();
void registerUi();
void registerJoysticks();
void registerAds();
void registerAppearance();
void registerEffects();
void registerEnemies();

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerGamestate();
    registerPlayer();
    registerLevels();
    registerDiagnostics();
    registerUi();
    registerJoysticks();
    registerAds();
    registerAppearance();
    registerEffects();
    registerEnemies();
}
