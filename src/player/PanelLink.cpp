/*
 * Resolves the UI chain afresh on each call and turns a missing link into a warning and an early
 * return; callers of manager must still test its result for null.
 */
#include "player/PanelLink.h"

#include <string>

#include "core/Log.h"
#include "ui/UIHead.h"
#include "ui/UIManger.h"
#include "ui/UISMain.h"

namespace panels {

namespace {
void reportOnce(const std::string& line) { eng::log().once(eng::LogLevel::Warning, line); }
}  // namespace

UIManger* manager(const char* who) {
    UIManger* m = UIManger::M.get();
    if (!m) reportOnce(std::string("UIManger.M is not there: ") + who + " reaches nothing");
    return m;
}

void showHealth(float fraction) {
    UIManger* m = manager("the health bar redraw");
    if (!m) return;
    UISMain* hud = m->sm.get();
    // A manager without sm ends in the same report as an sm without uihead.
    UIHead* head = hud ? hud->uihead.get() : nullptr;
    if (!head) return reportOnce("UIManger.M.sm.uihead is not set: the health bar does not redraw");
    head->Set(fraction);
}

}  // namespace panels
