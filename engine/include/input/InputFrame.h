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

    /// Adds `key down KEY`, `key up KEY` and `key tap KEY` to the console.
    static void installConsole(Console& console);

private:
    World& world_;
};

}  // namespace eng
