#pragma once
// The renderer's console commands: `screenshot FILE`.
namespace eng {
class Console;
void installRenderConsole(Console& console);
}  // namespace eng
