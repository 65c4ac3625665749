#include "screen/Screen.h"

#include "core/Settings.h"

namespace eng::screen {
namespace {
bool quit = false;
// The one screen size of the process: the window's, else the reference size.
Vec2& held() {
    static Vec2 s{float(tunable::kReferenceWidth), float(tunable::kReferenceHeight)};
    return s;
}
}  // namespace

Vec2 pixels() { return held(); }
void setPixels(Vec2 size) {
    if (size.x >= 1.0f && size.y >= 1.0f) held() = size;
}
int width() { return int(held().x); }
int height() { return int(held().y); }
void setSize(int width, int height) {
    const Vec2 now = held();
    setPixels(Vec2(width > 0 ? float(width) : now.x, height > 0 ? float(height) : now.y));
}

void requestQuit() { quit = true; }
bool quitRequested() { return quit; }

}  // namespace eng::screen
