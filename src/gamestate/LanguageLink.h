#pragma once
// The game state's link to the localisation component (Language.l), reached by name through
// reflection: while no such component is there, a call reaches nothing and says so once.
#include "gamestate/GLanguage.h"

namespace languagelink {
/// Asks Language.l to switch to `language` through its ChangerLanguage.
void changeLanguage(GLanguage language);
/// Language.l.curlan, or `fallback` when there is no localisation component.
int currentLanguage(int fallback);
}  // namespace languagelink
