// Registers the widget toolkit's classes with reflection.
#include "widgets/Text.h"

#include "widgets/Button.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/InputField.h"
#include "widgets/Layout.h"
#include "widgets/PersistentCall.h"
#include "widgets/ScrollView.h"
#include "widgets/Slider.h"

namespace eng {

// Gives reflection the toolkit's enums first, then its records, then its components. Widget is
// registered before the kinds that name it as second argument. WidgetsModule depends on this
// table: asWidget asks a component's registered kind whether it is a Widget and passes over one
// whose kind says no, so that component would take no hits.
void registerWidgetTypes() {
    // The number is row times three plus column, counted from the top left: Right is row 1, column
    // 2, so 1 * 3 + 2 = 5.
    registerEnum<TextAlign>("TextAlign", {{"TopLeft", 0},
                                          {"Top", 1},
                                          {"TopRight", 2},
                                          {"Left", 3},
                                          {"Centre", 4},
                                          {"Right", 5},
                                          {"BottomLeft", 6},
                                          {"Bottom", 7},
                                          {"BottomRight", 8}});
    registerEnum<FillDirection>("FillDirection", {{"Horizontal", 0}, {"Vertical", 1}});
    // ScrollView acts on these: Free skips the bounds correction, Spring lets a drag stretch past
    // the edge and eases the content back, and Stop puts it back at once.
    registerEnum<EdgeRule>("EdgeRule", {{"Free", 0}, {"Spring", 1}, {"Stop", 2}});
    registerEnum<CallArgumentType>("CallArgumentType", {{"None", 0},
                                                        {"Bool", 1},
                                                        {"Int", 2},
                                                        {"Float", 3},
                                                        {"String", 4},
                                                        {"Object", 5},
                                                        {"Event", 6}});
    registerRecord<CallArgument>("CallArgument");
    registerRecord<PersistentCall>("PersistentCall");
    registerComponent<Canvas>("Canvas");
    registerComponent<LayoutRect>("LayoutRect");
    registerComponent<Widget>("Widget");
    registerComponent<Text, Widget>("Text");
    registerComponent<Image, Widget>("Image");
    registerComponent<Button, Widget>("Button");
    registerComponent<Slider, Widget>("Slider");
    registerComponent<InputField, Widget>("InputField");
    registerComponent<ScrollView, Widget>("ScrollView");
}

}  // namespace eng
