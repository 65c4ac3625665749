#pragma once
// Slider: a value 0..1 set by pressing or dragging along its rectangle, left to right (or bottom
// to top). An optional fill image shows the value as its fill amount, and an optional knob (a
// child's rectangle) sits with its centre at the value along the slider.
#include <vector>

#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/PersistentCall.h"
#include "widgets/Widget.h"

namespace eng {

class Slider : public Widget {
public:
    float value = 0.0f;
    bool vertical = false;
    bool interactable = true;
    Ref<Image> fill;
    Ref<LayoutRect> knob;
    std::vector<PersistentCall> onValueChanged;

    /// Sets the value (kept within 0..1) and, when it changed, calls onValueChanged.
    void setValue(float v);
    float getValue() const { return value; }

    void onStart() override;
    void onPointerDown(PointerEvent& e) override { follow(e); }
    void onDragMove(PointerEvent& e) override { follow(e); }
    bool takesPress() const override { return true; }
    bool takesDrag() const override { return true; }

    static void bind(ClassBuilder<Slider>& c);

private:
    void follow(const PointerEvent& e);
    void showFill();
};

}  // namespace eng
