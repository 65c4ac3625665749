/*
 * Keeps a program-wide switch for contract checks and the handler that failed ones go to, both
 * atomic so that threads can read and change them at once. A failure is handed to the handler, and
 * the program is aborted if that returns.
 */
#include "core/Assert.h"

#include <atomic>
#include <cstdlib>

#include "core/Log.h"

namespace eng {
namespace {

#ifdef NDEBUG
std::atomic<bool> checksOn{false};
#else
std::atomic<bool> checksOn{true};
#endif

[[noreturn]] void logAndEnd(const AssertFailure& f) {
    log().error("broken contract: " + f.describe());
    std::abort();
}

std::atomic<AssertHandler> handler{&logAndEnd};

}  // namespace

std::string AssertFailure::describe() const {
    return std::string(file) + ":" + std::to_string(line) + ": " + message + " (" + condition + ")";
}

// Null puts the default back; the previous handler is returned so that a caller can restore it.
AssertHandler setAssertHandler(AssertHandler h) { return handler.exchange(h ? h : &logAndEnd); }
void setAssertsOn(bool on) { checksOn = on; }
bool assertsOn() { return checksOn.load(std::memory_order_relaxed); }

void assertFailed(const char* condition, const char* message, const char* file, int line) {
    handler.load()(AssertFailure{condition, message, file, line});
    // A handler that returns: the caller must not go on past the broken contract.
    logAndEnd(AssertFailure{condition, message, file, line});
}

}  // namespace eng
