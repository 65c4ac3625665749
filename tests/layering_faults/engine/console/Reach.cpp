// The console core reaching the store.
#include "core/World.h"
#include "store/Store.h"
