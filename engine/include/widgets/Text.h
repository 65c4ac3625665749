#pragma once
// Text: a string shown on a widget, with its font size, colour and alignment. Texts do not take
// the pointer unless raycastTarget is set.
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "core/Math.h"
#include "widgets/Widget.h"

namespace eng {

enum class TextAlign { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

class Text : public Widget {
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 14;
    Vec4 color{0.2f, 0.2f, 0.2f, 1.0f};
    TextAlign alignment = TextAlign::TopLeft;

    static void bind(ClassBuilder<Text>& c);
};

/// Registers the widget classes with reflection.
void registerWidgetTypes();

}  // namespace eng
