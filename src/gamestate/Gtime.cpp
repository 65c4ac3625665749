/*
 * Turns frame time into an hh:mm:ss text through a timer and three carrying counters.
 */
#include "gamestate/Gtime.h"

#include <cstdio>

#include "core/SceneObject.h"
#include "core/Time.h"

void Gtime::onStart() { text = getComponent<eng::Text>(); }

void Gtime::UpTime() {
    timer += eng::time::delta();
    if (timer >= 1.0f) {
        s += 1;
        timer = 0.0f;
    }
    // Carrying from seconds up to hours in this order lets one call pass through all three:
    // 00:59:59 becomes 01:00:00.
    if (s >= 60) {
        m += 1;
        s = 0;
    }
    if (m >= 60) {
        h += 1;
        m = 0;
    }
    // 98:59:59 is followed by 00:00:00.
    if (h >= 99) h = 0;
    // Three ints of up to 11 characters, two colons and the terminator need 36 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    timeStr = buf;
    if (eng::Text* t = text.get()) t->text = timeStr;
}

void Gtime::bind(eng::ClassBuilder<Gtime>& c) {
    c.field("text", &Gtime::text);
    c.field("timer", &Gtime::timer);
    c.field("h", &Gtime::h);
    c.field("m", &Gtime::m);
    c.field("s", &Gtime::s);
    c.field("timeStr", &Gtime::timeStr);
    c.method("UpTime", &Gtime::UpTime);
}
