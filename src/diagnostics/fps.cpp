/*
 * Measures the frame rate and draws it as a label; onFrame averages over a time window, and the
 * label shows the last finished average.
 */
#include "diagnostics/fps.h"

#include <charconv>

#include "core/Time.h"
#include "screen/Gui.h"
#include "screen/Screen.h"

std::string floatText(float v) {
    char buf[64];
    // to_chars writes no terminating zero, so the string's end comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void fps::onStart() { timePassed = 0.0f; }

void fps::onFrame() {
    m_FrameCount += 1;
    timePassed += eng::time::delta();
    // The rate changes only once the window has passed: 31 frames in 0.5 seconds give 62.
    if (timePassed > fpsMeasuringDelta) {
        m_FPS = float(m_FrameCount) / timePassed;
        timePassed = 0.0f;
        m_FrameCount = 0;
    }
}

std::string fps::label() const { return "FPS: " + floatText(m_FPS); }

void fps::onGuiPass() {
    eng::gui::Style style;
    style.fontSize = 40;
    style.color = eng::Vec4(1.0f, 0.5f, 0.0f, 1.0f);
    style.background = false;
    // Integer division: the half width rounded towards zero.
    const float x = float(eng::screen::width() / 2 - 40);
    eng::gui::label({x, 0.0f, 200.0f, 200.0f}, label(), style);
}

void fps::bind(eng::ClassBuilder<fps>& c) {
    c.field("fpsMeasuringDelta", &fps::fpsMeasuringDelta);
    c.field("timePassed", &fps::timePassed);
    c.field("m_FrameCount", &fps::m_FrameCount);
    c.field("m_FPS", &fps::m_FPS);
}
