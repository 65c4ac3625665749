#include "screen/Screen.h"

#include "core/Math.h"
#include "widgets/Canvas.h"

namespace eng::screen {
namespace {
bool quit = false;
}  // namespace

// The size is held once, by the widget toolkit.
int width() { return int(eng::screenSize().x); }
int height() { return int(eng::screenSize().y); }
void setSize(int width, int height) {
    const Vec2 now = eng::screenSize();
    eng::setScreenSize(Vec2(width > 0 ? float(width) : now.x, height > 0 ? float(height) : now.y));
}

void requestQuit() { quit = true; }
bool quitRequested() { return quit; }

}  // namespace eng::screen
