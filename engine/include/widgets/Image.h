#pragma once
// Image: a picture (an asset path; empty for a plain rectangle of its colour) that can be shown in
// part: fillAmount 0..1 of it is drawn, from the fill origin along the fill direction.
#include <string>

#include "core/Bind.h"
#include "widgets/Widget.h"

namespace eng {

enum class FillDirection { Horizontal, Vertical };

class Image : public Widget {
public:
    /// The picture's asset path ("textures/ui/potion.png"); "" means no picture.
    std::string picture;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    /// The share of the picture shown, kept within 0..1.
    float fillAmount = 1.0f;
    FillDirection fillDirection = FillDirection::Horizontal;

    void setFill(float amount);
    float getFill() const { return fillAmount; }

    static void bind(ClassBuilder<Image>& c);
};

}  // namespace eng
