/*
 * Runs the battle HUD. The run timer adds up frame time in jiTime until stopAt freezes it at a
 * given value, and restart sets it counting from 0 again; both jiTime and stopAt turn seconds into
 * text through timerText. The button operations hold no player of their own: each looks up the
 * current one when pressed and forwards the call, or logs one line if there is none.
 */
#include "ui/UISMain.h"

#include <cstdio>

#include "core/Time.h"
#include "common/Missing.h"
#include "player/Player.h"
#include "ui/UIHead.h"

namespace {
// Player._Player, or nullptr after one log line naming the button's operation.
Player* player(const char* operation) {
    Player* p = Player::_Player.get();
    if (!p) reportMissing(std::string("Player._Player is not there: ") + operation + " reaches nothing");
    return p;
}
}  // namespace

void UISMain::set(int a, std::string s) {
    if (a != 0 && a != 1) return;
    eng::Image* icon = (a == 0 ? k1 : k2).get();
    if (!icon) return;
    if (s.empty()) {
        // Only the icon is switched off; its old picture stays in place until the next non-empty
        // one replaces it.
        icon->setEnabled(false);
    } else {
        icon->picture = s;
        icon->setEnabled(true);
    }
}

std::string UISMain::timerText(float t) {
    // Whole hours from the whole seconds, minutes and seconds from what is left (in floating
    // point), milliseconds truncated from the fraction: 3725.25 -> 01:02:05:250.
    const int n = static_cast<int>(t);
    const int h = n / 3600;
    const float r = t - static_cast<float>(h * 3600);
    const int mi = static_cast<int>(r) / 60;
    const int s = static_cast<int>(r - static_cast<float>(mi * 60));
    const int ms = static_cast<int>((t - static_cast<float>(n)) * 1000.0f);
    char buf[64];
    // The widths are minimums, so 100 hours prints as "100:00:00:00" and is not cut off.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%02d", h, mi, s, ms);
    return buf;
}

void UISMain::jiTime() {
    // The text is written even while stopped, so the frozen time stays on show.
    if (!stopped_) curTime += eng::time::delta();
    if (eng::Text* t = timeText.get()) t->text = timerText(curTime);
}

void UISMain::stopAt(float t) {
    curTime = t;
    stopped_ = true;
    if (eng::Text* text = timeText.get()) text->text = timerText(curTime);
}

// Leaves the text alone; the next jiTime shows the new count.
void UISMain::restart() {
    curTime = 0.0f;
    stopped_ = false;
}

void UISMain::playerATK() {
    if (Player* p = player("Atk")) p->Atk();
}
void UISMain::playerjump() {
    if (Player* p = player("Jump")) p->Jump();
}
void UISMain::playerFangyu() {
    if (Player* p = player("Fangyu")) p->Fangyu();
}
void UISMain::yaoopin(int c) {
    if (Player* p = player("yaopin1")) p->yaopin1(c);
}

void UISMain::bind(eng::ClassBuilder<UISMain>& c) {
    c.field("uihead", &UISMain::uihead);
    c.field("k1", &UISMain::k1);
    c.field("k2", &UISMain::k2);
    c.field("timeText", &UISMain::timeText);
    c.field("curTime", &UISMain::curTime);
    c.field("g2", &UISMain::g2);
    c.method("set", &UISMain::set);
    c.method("jiTime", &UISMain::jiTime);
    c.method("stopAt", &UISMain::stopAt);
    c.method("restart", &UISMain::restart);
    c.method("playerATK", &UISMain::playerATK);
    c.method("playerjump", &UISMain::playerjump);
    c.method("playerFangyu", &UISMain::playerFangyu);
    c.method("yaoopin", &UISMain::yaoopin);
}
