#pragma once
// The widget commands and built-ins of the scripting console: drag, pointer, press, release and
// click (canvas units: x right, y up), and .text, .fill, .value, .fontSize of widgets.
namespace eng {
class Console;
void installUiCommands(Console& console);
}  // namespace eng
