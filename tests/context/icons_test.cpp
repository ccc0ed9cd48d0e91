// The committed icon files, read back: they must match what the description names and the
// pixels compiled into the program.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "context/app_context.h"
#include "context/default_icon.h"

namespace tandrel::context {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 1]} << 8 | b[at];
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at + 1] << 8 | b[at]);
}

const std::filesystem::path kRoot = TANDREL_SOURCE_DIR;

TEST(Icons, EveryPackagingIconExistsWithItsSize) {
    auto ctx = build_app_context({});
    const std::uint32_t png_sides[] = {32, 128, 256};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& path = ctx.description.icons[i];
        SCOPED_TRACE(path);
        Bytes png = read_file(kRoot / path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(be32(png, 16), png_sides[i]);  // IHDR width
        EXPECT_EQ(be32(png, 20), png_sides[i]);  // IHDR height
    }
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kRoot / ctx.description.icons[i]));
    }
}

TEST(Icons, IcnsLengthsAddUp) {
    Bytes icns = read_file(kRoot / "icons/icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(std::memcmp(icns.data(), "icns", 4), 0);
    EXPECT_EQ(be32(icns, 4), icns.size());
    std::size_t at = 8, elements = 0;
    while (at + 8 <= icns.size()) {
        at += be32(icns, at + 4);
        ++elements;
    }
    EXPECT_EQ(at, icns.size());
    EXPECT_EQ(elements, 4u);
}

// The window icon repeats the 16 x 16 image of the application icon.
TEST(Icons, IcoSmallestImageIsTheDefaultWindowIcon) {
    Bytes ico = read_file(kRoot / "icons/icon.ico");
    ASSERT_GE(ico.size(), 6u);
    ASSERT_EQ(le16(ico, 2), 1);  // icon
    ASSERT_EQ(le16(ico, 4), 4);  // 16, 32, 128, 256
    EXPECT_EQ(ico[6], 16);
    EXPECT_EQ(ico[6 + 16], 32);
    EXPECT_EQ(ico[6 + 32], 128);
    EXPECT_EQ(ico[6 + 48], 0);  // 256
    std::size_t dib = le32(ico, 6 + 12);
    ASSERT_EQ(le32(ico, dib), 40u);  // BITMAPINFOHEADER
    std::size_t pixels = dib + 40;
    ASSERT_LE(pixels + 1024, ico.size());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* bgra = &ico[pixels + ((15 - y) * 16 + x) * 4];  // bottom-up
            const std::uint8_t* rgba = &kDefaultWindowIcon[(y * 16 + x) * 4];
            ASSERT_EQ((std::vector<int>{bgra[2], bgra[1], bgra[0], bgra[3]}),
                      (std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}))
                << "pixel " << x << "," << y;
        }
    }
}

TEST(Icons, DefaultWindowIconIsAPictureNotABlank) {
    int opaque = 0;
    for (int i = 0; i < 256; ++i) {
        if (kDefaultWindowIcon[i * 4 + 3] == 255) ++opaque;
    }
    EXPECT_GT(opaque, 128);
    EXPECT_EQ(kDefaultWindowIcon[3], 0);  // rounded corner
}

}  // namespace
}  // namespace tandrel::context
