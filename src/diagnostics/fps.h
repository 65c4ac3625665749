#pragma once
// fps: the frame-rate overlay. Counts frames over windows of just over fpsMeasuringDelta seconds
// and shows the last rate as an immediate-mode label at the top of the screen.
#include <cstdint>
#include <string>

#include "core/Bind.h"
#include "core/Component.h"

class fps : public eng::Component {
public:
    float fpsMeasuringDelta = 2.0f;  // length of one measuring window, seconds
    float timePassed = 0.0f;         // time in the current window
    std::int32_t m_FrameCount = 0;   // frames in the current window
    float m_FPS = 0.0f;              // last measured rate

    void onStart() override;
    void onFrame() override;
    void onGuiPass() override;

    /// "FPS: " and the rate in a float's shortest decimal form ("FPS: 0", "FPS: 59.5").
    std::string label() const;

    static void bind(eng::ClassBuilder<fps>& c);
};

/// A float as its shortest decimal text that reads back as the same float ("0", "0.1", "59.94").
std::string floatText(float v);
