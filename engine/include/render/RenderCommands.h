#pragma once
// The renderer's console extension: `screenshot FILE`.
namespace eng {
class Console;
void installRenderConsole(Console& console);
}  // namespace eng
