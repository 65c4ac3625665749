#include "screen/Gui.h"

#include <utility>

#include "core/Time.h"

namespace eng::gui {
namespace {
struct State {
    std::vector<Call> calls;
    std::int64_t frame = -1;
    std::vector<std::pair<Vec2, Vec2>> clicks;
};
State& state() {
    static State s;
    return s;
}
// Calls belong to the frame they were made in: the first call of a new frame drops the old ones,
// so a run without a renderer never piles them up.
std::vector<Call>& current() {
    State& s = state();
    if (s.frame != time::frameCount()) {
        s.calls.clear();
        s.frame = time::frameCount();
    }
    return s.calls;
}
}  // namespace

void label(const Rect& rect, const std::string& text, const Style& style) {
    current().push_back({CallKind::Label, rect, text, style});
}

bool button(const Rect& rect, const std::string& text, const Style& style) {
    current().push_back({CallKind::Button, rect, text, style});
    for (const auto& [down, up] : state().clicks)
        if (rect.contains(down) && rect.contains(up)) return true;
    return false;
}

const std::vector<Call>& calls() {
    // The calls of the frame being run, or of the one just finished.
    static const std::vector<Call> none;
    const State& s = state();
    return s.frame >= time::frameCount() - 1 ? s.calls : none;
}
void clear() { current().clear(); }

void reportClick(Vec2 down, Vec2 up) { state().clicks.emplace_back(down, up); }
void clearClicks() { state().clicks.clear(); }

}  // namespace eng::gui
