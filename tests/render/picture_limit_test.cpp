// A picture's header is believed only up to the pixel limit: a small file that claims a huge
// picture is refused before its pixels are decoded, and the message names the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "render/Texture.h"
#include "assets/Assets.h"

using namespace eng;

namespace {

// A PNG signature and header chunk claiming `w` x `h` RGBA pixels, and no pixel data.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    std::string png = "\x89PNG\r\n\x1a\n";
    auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
    };
    be32(13);
    png += "IHDR";
    be32(w);
    be32(h);
    png += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);  // the checksum is not what is tested
    return png;
}

TEST(PictureLimit, HeadersClaimingMoreThanTheLimitAreRefusedByName) {
    struct Case {
        std::uint32_t w, h;
        const char* why;  // nullptr: within the limit, refused only for its missing pixels
    };
    const Case cases[] = {
        {16000, 16000, "the picture is 16000 x 16000 pixels, more than the limit of 4096 x 4096"},
        {4097, 4096, "the picture is 4097 x 4096 pixels, more than the limit"},
        {1 << 24, 2, "the picture is 16777216 x 2 pixels, more than the limit"},
        {64, 64, nullptr},
    };
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("picture-limit-test-" + std::to_string(::getpid()));
    fs::create_directories(top);
    const std::string before = assets::root();
    assets::setRoot(top.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::string png = pngHeader(c.w, c.h);
        std::ofstream(top / "claim.png", std::ios::binary) << png;
        std::string error;
        EXPECT_FALSE(Texture2D::load("claim.png", error));
        EXPECT_EQ(error.rfind("texture \"claim.png\": ", 0), 0u) << error;
        if (c.why)
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        else
            EXPECT_EQ(error.find("limit"), std::string::npos) << error;
    }
    assets::setRoot(before);
    fs::remove_all(top);
}

}  // namespace
