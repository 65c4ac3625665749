#pragma once
// The player's and the backpack's way to the panels: UIManger.M and the health bar under it.
// A stage without a UI manager (a test stage, a broken scene) reports the first call that
// reaches nothing, names it, and the game goes on.
class UIManger;

namespace panels {
/// UIManger.M, or nullptr after one log line naming `who`.
UIManger* manager(const char* who);
/// UIManger.M.sm.uihead.Set(fraction): the player's health bar shows `fraction`.
void showHealth(float fraction);
}  // namespace panels
