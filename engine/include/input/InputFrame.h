#pragma once
// The input module's part in the frame: taps of keys begin with a frame and end with it.
#include "core/World.h"

namespace eng {

class Console;

class InputFrame : public FrameModule {
public:
    explicit InputFrame(World& world);
    ~InputFrame() override;
    void onInput() override;
    void onGuiEnd() override;  // the last pass of a frame

private:
    World& world_;
};

/// The input module's console extension: `key down KEY`, `key up KEY` and `key tap KEY`.
void installInputConsole(Console& console);

}  // namespace eng
