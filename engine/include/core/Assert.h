#pragma once
// ENG_ASSERT: a broken contract at one of the engine's edges (an index past the end of a list the
// caller was handed the size of). Checks are on in debug builds and in the tests (which set a
// handler that fails the test), off in release builds, where the check costs nothing:
//
//   SceneObject* child(size_t i) const {
//       ENG_ASSERT(i < children_.size(), "child index past the last child");
//       return children_[i].get();
//   }
//
// A failed check calls the handler with where and what; the default one logs the line and ends
// the process (continuing would read past the end). A handler may throw instead, which is what
// the tests' does.
#include <string>

namespace eng {

struct AssertFailure {
    const char* condition;
    const char* message;
    const char* file;
    int line;
    std::string describe() const;  // "file:line: message (condition)"
};

using AssertHandler = void (*)(const AssertFailure&);

/// Returns the handler it replaces; null restores the default.
AssertHandler setAssertHandler(AssertHandler handler);
void setAssertsOn(bool on);
bool assertsOn();
[[noreturn]] void assertFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace eng

#define ENG_ASSERT(condition, message) \
    ((!::eng::assertsOn() || (condition)) ? void() : ::eng::assertFailed(#condition, message, __FILE__, __LINE__))
