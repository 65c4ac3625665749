// A window library outside the platform.
#include <SDL.h>
