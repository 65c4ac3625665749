#include "core/Time.h"

namespace eng {

TimeState& timeState() {
    static TimeState state;
    return state;
}

namespace time {

void holdPace(float pace, float seconds) {
    if (!(seconds > 0.0f)) return;
    pace = pace >= 0.0f ? (pace <= 1.0f ? pace : 1.0f) : 0.0f;  // NaN reads as a stop
    timeState().holds.push_back({pace, seconds});
}

void clearPaceHolds() {
    timeState().holds.clear();
    timeState().pace = 1.0f;
}

}  // namespace time

}  // namespace eng
