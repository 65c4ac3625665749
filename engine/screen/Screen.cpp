#include "screen/Screen.h"

#include "core/Math.h"
#include "widgets/Canvas.h"

namespace eng::screen {
namespace {
int w = 1280;
int h = 720;
bool quit = false;
}  // namespace

int width() { return w; }
int height() { return h; }
void setSize(int width, int height) {
    if (width > 0) w = width;
    if (height > 0) h = height;
    eng::setScreenSize(Vec2(float(w), float(h)));
}

void requestQuit() { quit = true; }
bool quitRequested() { return quit; }

}  // namespace eng::screen
