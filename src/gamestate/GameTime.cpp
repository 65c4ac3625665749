/*
 * Gathers frame time while running; stop() hands it over and starts afresh.
 */
#include "gamestate/GameTime.h"

#include <core/Time.h>

void GameTime::run() { isrun = true; }

void GameTime::up() {
    if (isrun) time += eng::time::delta();
}

float GameTime::stop() {
    curtime = time;
    time = 0.0f;
    isrun = true;
    return curtime;
}
