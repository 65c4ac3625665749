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
#include "core/Log.h"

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

// Pictures read by path are decoded when their pixels are first asked for (a headless run never
// asks). A good one reads the same as one decoded at once; one whose body is broken past a sound
// header is accepted at its size, and its first use logs one error naming the file and gives plain
// white in its place.
TEST(PictureLimit, PixelsAreDecodedAtFirstUseAndABrokenBodyIsNamedThen) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("picture-late-test-" + std::to_string(::getpid()));
    fs::create_directories(top);
    const std::string before = assets::root();
    assets::setRoot(top.string());
    const unsigned char rgb[2 * 3 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::ofstream(top / "good.ppm", std::ios::binary)
        << "P6\n3 2\n255\n" << std::string(reinterpret_cast<const char*>(rgb), sizeof rgb);
    std::ofstream(top / "late.png", std::ios::binary) << pngHeader(4, 2);
    auto capture = std::make_shared<CaptureSink>();
    log().addSink(capture);

    std::string error;
    const TexturePtr eager = Texture2D::load("good.ppm", error);
    const TexturePtr lazy = Texture2D::open("good.ppm", error);
    ASSERT_TRUE(eager && lazy) << error;
    EXPECT_TRUE(lazy->undecoded());
    EXPECT_EQ(lazy->width(), 3);
    EXPECT_EQ(lazy->height(), 2);
    const Texture2D copy = *lazy;  // a copy made before the first use decodes the same bytes
    EXPECT_EQ(lazy->pixels(), eager->pixels());
    EXPECT_FALSE(lazy->undecoded());
    EXPECT_EQ(copy.pixel(2, 1), eager->pixel(2, 1));

    const TexturePtr broken = textures::byPath("late.png", &error);
    ASSERT_NE(broken, nullptr) << error;
    EXPECT_EQ(broken->width(), 4);
    EXPECT_EQ(capture->size(), 0u);  // nothing is said until the pixels are wanted
    EXPECT_EQ(broken->pixels().size(), 4u * 2u * 4u);
    EXPECT_EQ(broken->pixel(3, 1), Vec4(1.0f));
    const std::vector<std::string> lines = capture->lines();
    ASSERT_EQ(lines.size(), 1u);  // once, however often it is read
    EXPECT_NE(lines[0].find("texture \"late.png\": not a readable image"), std::string::npos) << lines[0];

    log().removeSink(capture);
    assets::setRoot(before);
    fs::remove_all(top);
}

}  // namespace
