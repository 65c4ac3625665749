// Binding tables and behaviour of the small widgets: Widget, Text, Button, Slider, InputField.
#include <algorithm>
#include <cmath>

#include "core/SceneObject.h"
#include "core/Time.h"
#include "widgets/Button.h"
#include "core/World.h"
#include "widgets/InputField.h"
#include "widgets/Layout.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"
#include "widgets/WidgetsModule.h"

namespace eng {

// With raycastTarget off a widget is passed over by hit tests, but it can still receive a press or
// drag that hits one of its children, because handlerFor does not ask for the flag.
void Widget::bind(ClassBuilder<Widget>& c) { c.field("raycastTarget", &Widget::raycastTarget); }

void Text::bind(ClassBuilder<Text>& c) {
    c.field("text", &Text::text);
    c.field("fontSize", &Text::fontSize);
    c.field("color", &Text::color);
    c.field("alignment", &Text::alignment);
}

// ---- Button -----------------------------------------------------------------------------------

void Button::onPointerClick(PointerEvent&) { click(); }

// Shared by the pointer hook and by callers through reflection, so the interactable test sits here
// and holds for both. The button's own onClick calls run first, then the listeners held by
// WidgetsModule, if the world has that module.
void Button::click() {
    if (!interactable || !isRunning()) return;
    invokeCalls(onClick, *this, "onClick");
    if (WidgetsModule* ui = world().module<WidgetsModule>()) ui->notifyClick(*this);
}

void Button::bind(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable);
    c.field("onClick", &Button::onClick);
    c.method("click", &Button::click);
}

// ---- Slider -----------------------------------------------------------------------------------

void Slider::onStart() {
    // The loaded value is brought into range without calling onValueChanged, since it is the
    // starting state and not a change.
    value = std::clamp(value, 0.0f, 1.0f);
    showFill();
}

void Slider::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping, so dragging on past an end notifies once and then stays quiet. It
    // also stops the recursion when an onValueChanged call sets the same value again.
    if (v == value) return;
    value = v;
    showFill();
    invokeCalls(onValueChanged, *this, "onValueChanged", Value(double(value)));
}

void Slider::showFill() {
    if (Image* f = fill.get()) f->setFill(value);
    if (LayoutRect* k = knob.get()) {
        // Anchored at the value along the axis by its middle, with no offset there.
        const int axis = vertical ? 1 : 0;
        // Equal minimum and maximum anchors pin the knob to one point of its parent: at value 0.25
        // its middle sits a quarter of the way along. The other axis keeps its own layout.
        k->anchorMin[axis] = k->anchorMax[axis] = value;
        k->pivot[axis] = 0.5f;
        k->anchoredPosition[axis] = 0.0f;
    }
}

void Slider::follow(const PointerEvent& e) {
    if (!interactable) return;
    const Rect2 r = layout::rectOf(*object());
    const int axis = vertical ? 1 : 0;
    // A track with no length would divide by zero below.
    if (r.size[axis] <= 0.0f) return;
    // The pointer's share of the track: with the track starting at 100 and 200 long, position 150
    // gives 50 / 200 = 0.25. Positions outside the track give values beyond 0..1, which setValue
    // clamps.
    setValue((e.position[axis] - r.min[axis]) / r.size[axis]);
}

void Slider::bind(ClassBuilder<Slider>& c) {
    c.field("value", &Slider::value);  // as loaded; setValue is the change that notifies
    c.method("setValue", &Slider::setValue);
    c.field("vertical", &Slider::vertical);
    c.field("interactable", &Slider::interactable);
    c.field("fill", &Slider::fill);
    c.field("knob", &Slider::knob);
    c.field("onValueChanged", &Slider::onValueChanged);
}

// ---- InputField -------------------------------------------------------------------------------

namespace {
// Cuts `s` to at most `limit` UTF-8 code points.
std::string cutTo(const std::string& s, int limit) {
    // Zero or a negative limit means no limit.
    if (limit <= 0) return s;
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
        // Reached at the first byte of a character, so the cut cannot split one. For "aéb" and
        // limit 2, the count is already 2 at "b", byte 3, and the first three bytes "aé" are
        // returned.
        if (count++ == limit) return s.substr(0, i);
    }
    return s;
}
}  // namespace

void InputField::onStart() {
    if (Text* t = textWidget.get()) t->text = shown();
}

// The caret is added to the displayed copy and stays out of `text`, so it reaches neither the
// listeners nor the limit. It shows during the first half of each one-second cycle.
std::string InputField::shown() const { return focused && blink_ < 0.5f ? text + "|" : text; }

void InputField::onFrame() {
    // Wraps within one second: 0.9 plus a frame of 0.2 gives 0.1, and the caret shows again.
    // Without focus the phase rests at 0.
    blink_ = focused ? std::fmod(blink_ + time::unscaledDelta(), 1.0f) : 0.0f;
    if (Text* t = textWidget.get()) {
        const std::string s = shown();
        if (t->text != s) t->text = s;
    }
}

void InputField::setText(const std::string& value) {
    const std::string v = cutTo(value, characterLimit);
    // Compared after the cut, so typing into a full field changes nothing and sends no
    // onValueChanged.
    if (v == text) return;
    text = v;
    blink_ = 0.0f;  // typing shows the caret at once
    if (Text* t = textWidget.get()) t->text = shown();
    invokeCalls(onValueChanged, *this, "onValueChanged", Value(text));
}

void InputField::onPointerClick(PointerEvent&) {
    if (!interactable) return;
    // One field at a time takes the keyboard.
    for (size_t i = 0; i < world().rootCount(); ++i)
        for (InputField* f : world().rootAt(i)->getComponentsInTree<InputField>(true))
            if (f != this) f->focused = false;
    // The loop above skips this field and clears the others, which leaves this as the one that
    // focusedField in WidgetsModule can find for typed text.
    focused = true;
    blink_ = 0.0f;
    if (Text* t = textWidget.get()) t->text = shown();
}

void InputField::endEdit() {
    focused = false;
    if (Text* t = textWidget.get()) t->text = shown();
    // Sent even when the text did not change during the edit. Focus is dropped first, so the calls
    // see the field as no longer focused.
    invokeCalls(onEndEdit, *this, "onEndEdit", Value(text));
}

void InputField::bind(ClassBuilder<InputField>& c) {
    c.field("text", &InputField::text);
    c.field("characterLimit", &InputField::characterLimit);
    c.field("interactable", &InputField::interactable);
    c.field("textWidget", &InputField::textWidget);
    c.field("onValueChanged", &InputField::onValueChanged);
    c.field("onEndEdit", &InputField::onEndEdit);
    c.field("focused", &InputField::focused);
    c.method("setText", &InputField::setText);
    c.method("endEdit", &InputField::endEdit);
}

}  // namespace eng
