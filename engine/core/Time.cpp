/*
 * Holds the one process-wide clock state, built on first use.
 */
#include "core/Time.h"

namespace eng {

TimeState& timeState() {
    static TimeState state;
    return state;
}

}  // namespace eng
