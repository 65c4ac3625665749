#pragma once
// The size of the picture, known whether or not there is a window: the window sets it when it
// opens or changes (drawable pixels, larger than the window on a high-DPI screen); headless it
// stays at the reference size (core/Settings.h). The one value is the widget toolkit's screen
// size (widgets/Canvas.h): these read and set it in whole pixels.
namespace eng::screen {

int width();
int height();
void setSize(int width, int height);

/// The game asks to end (a menu's quit answer); the window's loop ends after the frame.
void requestQuit();
bool quitRequested();

}  // namespace eng::screen
