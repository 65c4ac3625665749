#pragma once
// Button: a click calls its persistent calls (see PersistentCall.h).
#include <vector>

#include "widgets/PersistentCall.h"
#include "widgets/Widget.h"

namespace eng {

class Button : public Widget {
public:
    bool interactable = true;
    std::vector<PersistentCall> onClick;
    /// True between a press on the button and its release (for the pressed look).
    bool pressed = false;

    void onPointerDown(PointerEvent&) override { pressed = interactable; }
    void onPointerUp(PointerEvent&) override { pressed = false; }
    void onPointerClick(PointerEvent&) override;
    bool takesPress() const override { return true; }

    /// Calls the persistent calls as a click does (when interactable).
    void click();

    static void bind(ClassBuilder<Button>& c);
};

}  // namespace eng
