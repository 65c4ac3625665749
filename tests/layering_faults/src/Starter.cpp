// The game reaching the runtime and the window.
#include "core/World.h"
#include "runtime/Runtime.h"
#include "platform/Window.h"
