#pragma once
// `A OP B [within TOL]`, as `expect`, `until` and `expect SUBJECT KEY` read and check it.
#include <string>

#include "Compare.h"
#include "console/Console.h"

namespace eng::console {

struct Expectation {
    Expression left;  // empty for `expect SUBJECT KEY`, whose left side is the subject's value
    std::string leftText;
    CompareOp op = CompareOp::Equal;
    Expression right;
    Expression tolerance;  // empty: the default
    /// "Gsen.gse.Jinbi == 5", as the script wrote it.
    std::string text() const;
};

struct Verdict {
    bool holds = false;
    std::string found;  // "3", or "3 == 4" when the right side is not a literal
};

/// Reads OP B [within TOL] after the left side.
void readComparison(CommandArgs& args, Expectation& e);
/// Reads A OP B [within TOL].
Expectation readExpectation(CommandArgs& args);

/// Checks with `left` already evaluated (nullptr: evaluate e.left). A path that leads nowhere
/// reads as none where it is compared with none by == or !=, and throws Nowhere otherwise.
Verdict check(Console& console, const Expectation& e, const Value* left = nullptr);

}  // namespace eng::console
