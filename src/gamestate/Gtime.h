#pragma once
// Gtime ("game time"): counts play time in whole seconds and shows it as hh:mm:ss in the text
// widget on its own object. UpTime is called from outside (a widget or clip event) once per
// frame while the clock should run; the component's own per-frame hook does nothing.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"
#include "widgets/Text.h"

class Gtime : public eng::Component {
public:
    eng::Ref<eng::Text> text;
    float timer = 0.0f;     // time towards the next whole second
    std::int32_t h = 0;     // 0..98
    std::int32_t m = 0;     // 0..59
    std::int32_t s = 0;     // 0..59
    std::string timeStr;    // the last text shown

    void onStart() override;
    /// Adds the frame's time; at most one second a call, the fraction beyond it dropped.
    void UpTime();

    static void bind(eng::ClassBuilder<Gtime>& c);
};
