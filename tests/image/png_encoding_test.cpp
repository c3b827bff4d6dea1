/*
 * Round-trips RGBA images through encodePng and decodePng and checks that encoding the same image
 * twice gives identical bytes. It also checks that encodePng returns an empty vector when width,
 * height and the buffer size disagree. Bytes that are not a whole PNG must decode to an image of
 * width 0 with no pixels.
 */
#include "image/png_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace grelvin {
namespace {

RgbaImage sample(std::uint32_t width, std::uint32_t height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // Every channel varies, alpha included (0 and 255 among them).
        image.pixels.push_back(static_cast<std::uint8_t>(i * 37));
        image.pixels.push_back(static_cast<std::uint8_t>(255 - i));
        image.pixels.push_back(static_cast<std::uint8_t>(i * i));
        // Pixels 1 and 2 get alpha 85 and 170, and every third pixel gets 255.
        image.pixels.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 85));
    }
    return image;
}

TEST(PngEncoding, PixelsComeBackUnchangedAndTheBytesRepeat) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {7, 3}, {2, 9}, {64, 40}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RgbaImage image = sample(width, height);
        const std::vector<std::uint8_t> png = encodePng(image);
        ASSERT_GT(png.size(), 8U);
        // A PNG starts with an 8-byte signature whose second byte is 'P'.
        EXPECT_EQ(png[1], 'P');
        const RgbaImage back = decodePng(png);
        EXPECT_EQ(back.width, width);
        EXPECT_EQ(back.height, height);
        EXPECT_EQ(back.pixels, image.pixels);
        // Encoding again must give the same bytes, so the output depends only on the image.
        EXPECT_EQ(encodePng(image), png);
    }
}

TEST(PngEncoding, AnImageThatDoesNotHoldItsPixelsIsNotEncoded) {
    RgbaImage image = sample(4, 4);
    // Each case breaks one link between the size and the buffer: one byte short, a height one row
    // too many, width 0, and a default image.
    image.pixels.pop_back();
    EXPECT_TRUE(encodePng(image).empty());
    image = sample(4, 4);
    image.height = 5;
    EXPECT_TRUE(encodePng(image).empty());
    image = sample(4, 4);
    image.width = 0;
    EXPECT_TRUE(encodePng(image).empty());
    EXPECT_TRUE(encodePng(RgbaImage{}).empty());
}

TEST(PngEncoding, BytesThatAreNotAPngDecodeToNothing) {
    std::vector<std::uint8_t> png = encodePng(sample(5, 5));
    ASSERT_FALSE(png.empty());
    // The inputs are an empty file, the first 20 bytes, the file without its last 20 bytes, and
    // 100 bytes of 0x42.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(png.begin(), png.begin() + 20),
          std::vector<std::uint8_t>(png.begin(), png.end() - 20),
          std::vector<std::uint8_t>(100, 0x42)}) {
        const RgbaImage image = decodePng(bytes);
        EXPECT_EQ(image.width, 0U);
        EXPECT_TRUE(image.pixels.empty());
    }
}

}  // namespace
}  // namespace grelvin
