#include "ui/Text.h"

namespace eng {

void Text::bind(ClassBuilder<Text>& c) {
    c.field("text", &Text::text);
    c.field("fontSize", &Text::fontSize);
    c.field("color", &Text::color);
    c.field("alignment", &Text::alignment);
}

void registerUiTypes() {
    registerEnum<TextAlign>("TextAlign", {{"UpperLeft", 0},
                                          {"UpperCenter", 1},
                                          {"UpperRight", 2},
                                          {"MiddleLeft", 3},
                                          {"MiddleCenter", 4},
                                          {"MiddleRight", 5},
                                          {"LowerLeft", 6},
                                          {"LowerCenter", 7},
                                          {"LowerRight", 8}});
    registerComponent<Text>("Text");
}

}  // namespace eng
