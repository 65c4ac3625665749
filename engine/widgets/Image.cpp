#include "widgets/Image.h"

#include <algorithm>

namespace eng {

void Image::setFill(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::bind(ClassBuilder<Image>& c) {
    c.field("picture", &Image::picture);
    c.field("color", &Image::color);
    c.property("fillAmount", &Image::getFill, &Image::setFill);
    c.field("fillDirection", &Image::fillDirection);
}

}  // namespace eng
