// Picture decoding: any bytes give a picture within the pixel limit or an error, never a crash.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string error;
    auto picture = eng::Texture2D::decode(data, size, error);
    if (!picture && error.empty()) std::abort();  // a refusal always says why
    if (picture && static_cast<long long>(picture->width()) * picture->height() > 4096LL * 4096LL) std::abort();
    return 0;
}
