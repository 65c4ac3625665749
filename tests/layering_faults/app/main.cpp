// The app may use everything: no fault.
#include <SDL.h>
#include "platform/Window.h"
#include "runtime/Runtime.h"
