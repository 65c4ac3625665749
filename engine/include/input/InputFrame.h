#pragma once
// The input module's part in the frame: taps of keys begin with a frame and end with it.
#include "core/World.h"

namespace eng {

class Console;

class InputFrame : public WorldSubsystem {
public:
    explicit InputFrame(World& world);
    ~InputFrame() override;
    void beginFrame() override;
    void endGui() override;  // the last pass of a frame

    /// Adds `key down KEY`, `key up KEY` and `key tap KEY` to the console.
    static void installConsole(Console& console);

private:
    World& world_;
};

}  // namespace eng
