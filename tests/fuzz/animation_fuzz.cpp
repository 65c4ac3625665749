// Animation controller files: any text parses into a controller or an error naming the file.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "animation/Animation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string error;
    auto controller = eng::AnimationController::parse(fuzz::text(data, size), "fuzz.json", error);
    if (!controller && error.find("fuzz.json") == std::string::npos) std::abort();
    return 0;
}
