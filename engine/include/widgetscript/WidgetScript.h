#pragma once
// The widget toolkit's console extension (its own module, as the toolkit does not know the
// console): drag, pointer, press, release and click (canvas units: x right, y up), and .text,
// .fill, .value, .fontSize of widgets.
namespace eng {
class Console;
void installWidgetConsole(Console& console);
}  // namespace eng
