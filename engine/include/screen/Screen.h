#pragma once
// The size of the picture, known whether or not there is a window: the window sets it when it
// opens or changes (drawable pixels, larger than the window on a high-DPI screen); headless it
// stays at the reference size (core/Settings.h). The one value is the widget toolkit's screen
// size (widgets/Canvas.h): these read and set it in whole pixels.
namespace eng::screen {

int width();
int height();
void setSize(int width, int height);

}  // namespace eng::screen
