#pragma once
// One part of the game calling another that is not there (a scene without it, a unit test): the
// call says so once per distinct line, naming the part and the field it was reached through
// ("Gsen.gse is not there: the results panel saves nothing"), and the game goes on.
#include <string>

#include "core/Log.h"

inline void reportMissing(const std::string& line) { eng::log().once(eng::LogLevel::Warning, line); }
