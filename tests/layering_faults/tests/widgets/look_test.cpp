// A toolkit test reaching the game.
#include "widgets/Canvas.h"
#include "ui/Hud.h"
