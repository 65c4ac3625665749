#pragma once
// Text: a string shown on a widget, with its font size, colour and alignment. Texts do not take
// the pointer unless raycastTarget is set.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "widgets/Widget.h"

namespace eng {

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Widget {
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 14;
    Vec4 color{0.2f, 0.2f, 0.2f, 1.0f};
    TextAlign alignment = TextAlign::UpperLeft;

    static void bind(ClassBuilder<Text>& c);
};

/// Registers the widget classes with reflection.
void registerUiTypes();

}  // namespace eng
