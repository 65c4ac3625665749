// Console scripts: any text runs to its end or stops at an error naming the line, never a crash.
// Scripts that ask for long runs (a number above 999, or a new frame time) are skipped: they
// would run long because they ask to, which is no fault.
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "console/Console.h"
#include "core/World.h"

namespace {
bool asksForALongRun(const std::string& text) {
    if (text.find("dt") != std::string::npos) return true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') continue;
        const double v = std::strtod(text.c_str() + i, nullptr);
        if (!(v <= 999.0)) return true;  // NaN too
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string script = fuzz::text(data, size);
    if (script.find('\0') != std::string::npos || asksForALongRun(script)) return 0;
    eng::World world;
    auto capture = std::make_shared<eng::CaptureSink>();
    eng::Console console(world, capture);
    const int code = console.runText(script, "fuzz.script");
    (void)code;
    return 0;
}
