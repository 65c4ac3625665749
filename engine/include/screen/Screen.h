#pragma once
// The size of the picture, known whether or not there is a window: the window sets it when it
// opens or changes (drawable pixels, larger than the window on a high-DPI screen); headless it
// stays at the reference size (core/Settings.h). The size is held here, once; the widget toolkit
// reads it (widgets/Canvas.h: screenSize()).
#include "core/Math.h"

namespace eng::screen {

/// The size in pixels; a size under one pixel either way is ignored.
Vec2 pixels();
void setPixels(Vec2 size);
/// The same in whole pixels; setSize keeps a side given as 0 or less.
int width();
int height();
void setSize(int width, int height);

/// The game asks to end (a menu's quit answer); the window's loop ends after the frame.
void requestQuit();
bool quitRequested();

}  // namespace eng::screen
