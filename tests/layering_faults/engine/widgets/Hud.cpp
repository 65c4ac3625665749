// The engine reaching the game.
#include "widgets/Canvas.h"
#include "player/Player.h"
