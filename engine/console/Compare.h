#pragma once
// The comparisons of `expect`, `until` and `expect store`.
#include <optional>
#include <string>

#include "core/Value.h"

namespace eng::console {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Near };

inline constexpr double kDefaultTolerance = 1e-4;

std::optional<CompareOp> compareOpOf(const std::string& symbol);
const char* textOf(CompareOp op);

/// Whether `a op b` holds. Numbers compare at the engine's float precision unless both are
/// integers; `~=` takes numbers, or vectors of one size component by component. Throws
/// ScriptError when the values cannot be compared that way.
bool holds(const Value& a, CompareOp op, const Value& b, double tolerance = kDefaultTolerance);

}  // namespace eng::console
