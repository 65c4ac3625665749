// Registers every class of the game with reflection, subsystem by subsystem.
#include "register_game.h"

#include "physics/Physics.h"
#include "ui/Text.h"

void registerGamestate();

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::registerUiTypes();
    eng::registerPhysicsTypes();
    registerGamestate();
}
