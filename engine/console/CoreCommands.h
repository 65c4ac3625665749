#pragma once
// The commands and built-ins the console starts with, registered through the same calls
// (addCommand, addBuiltin) other modules use.
namespace eng {
class Console;
}

namespace eng::console {

struct Context;

void addFrameCommands(Console& console);   // frames, seconds, until, dt
void addValueCommands(Console& console);   // call, set, print, let, quit
/// expect, expect log / nolog, and expect SUBJECT KEY for the subjects other modules add.
void addExpectCommand(Console& console, const Context& context);
void addObjectBuiltins(Console& console);  // .active .name .position ... .enabled

}  // namespace eng::console
