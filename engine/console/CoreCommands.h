#pragma once
// The commands and built-ins the console starts with, registered through the same calls
// (addCommand, addBuiltin) other modules use.
#include <string>

#include "core/Value.h"

namespace eng {
class Console;
class Store;
}

namespace eng::console {

void addFrameCommands(Console& console);   // frames, seconds, until, dt, scene
void addValueCommands(Console& console);   // call, set, print, let, quit
void addExpectCommand(Console& console);   // expect, expect log / nolog / store
void addStoreCommand(Console& console);    // store get / set / del
void addObjectBuiltins(Console& console);  // .active .name .position ... .enabled

/// A stored value as the language reads it: int, float or string, or none for a missing key.
Value storedValue(const Store& store, const std::string& key);
/// The store of the console's world (world.module<Store>()); fails when none is open.
Store& openStore(Console& console);

}  // namespace eng::console
