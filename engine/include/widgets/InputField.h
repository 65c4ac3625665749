#pragma once
// InputField: an editable text. A click focuses it; the platform's text input (or a script)
// changes its text through setText, and endEdit ends the edit. While focused, its text widget
// shows a caret after the text ("|", blinking twice a second of real time, so also in a pause).
#include <string>
#include <vector>

#include "widgets/PersistentCall.h"
#include "widgets/Text.h"
#include "widgets/Widget.h"

namespace eng {

class InputField : public Widget {
public:
    std::string text;
    /// 0: no limit; otherwise the most characters (code points) kept.
    int characterLimit = 0;
    bool interactable = true;
    /// The text widget that shows the text.
    Ref<Text> textWidget;
    std::vector<PersistentCall> onValueChanged;
    std::vector<PersistentCall> onEndEdit;
    bool focused = false;

    /// Changes the text (cut to the limit); when it changed, shows it and calls onValueChanged.
    void setText(const std::string& value);
    std::string getText() const { return text; }
    /// Ends the edit: drops the focus and calls onEndEdit with the text.
    void endEdit();

    void onStart() override;
    void onFrame() override;
    /// What the text widget shows: the text, and the caret while focused and in its on phase.
    std::string shown() const;
    /// Focuses this field (and no other).
    void onPointerClick(PointerEvent&) override;
    bool takesPress() const override { return true; }

    static void bind(ClassBuilder<InputField>& c);

private:
    float blink_ = 0.0f;  // real seconds since the caret last came on
};

}  // namespace eng
