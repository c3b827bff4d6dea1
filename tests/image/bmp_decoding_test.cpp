/*
 * Checks decodeBmp against pictures written by bmpFile. It compares the RGBA output with
 * expectedRgba, which derives the pixels from the BmpPicture fields instead of from the file
 * bytes. truecolour and paletted build those pictures from pattern, so a wrong row order, a mirror
 * or a wrong palette lookup shows up as a mismatch. The refusal and damage tests start from a
 * valid file and alter it with with8, with32 and cut. Each of these returns a changed copy and
 * leaves the original intact for the next case.
 */
#include "image/bmp_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/bmp_file_builder.h"

namespace grelvin {
namespace {

using testing::bmpFile;
using testing::BmpPicture;
using testing::putLittle32;

// Colours whose channels are 0 or 255, which every depth keeps exactly.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kYellow = 0xFFFF00;

// A pattern that differs from row to row and is not symmetric, so that a
// flipped or mirrored image does not match it: entry (x + 2y) % count.
std::vector<std::uint32_t> pattern(std::uint32_t width, std::uint32_t height,
                                   const std::vector<std::uint32_t>& values) {
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each row is shifted by two entries. For width 3 and values {a, b, c, d}, row 0 is a
            // b c and row 1 is c d a.
            pixels.push_back(values[(x + 2 * y) % values.size()]);
        }
    }
    return pixels;
}

// What a BMP reader must give for the picture: RGBA bytes, top row first.
std::vector<std::uint8_t> expectedRgba(const BmpPicture& picture) {
    // One nonzero top byte anywhere makes the alpha bytes count for the whole picture. When every
    // top byte is 0, 32-bit pixels are expected fully opaque.
    bool anyAlpha = false;
    for (const std::uint32_t pixel : picture.pixels) {
        anyAlpha = anyAlpha || (pixel >> 24) != 0;
    }
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t pixel : picture.pixels) {
        // In pictures of 8 bits or fewer the pixels are palette indices. at() throws on an index
        // past the palette instead of reading beyond it.
        std::uint32_t colour = picture.bitsPerPixel <= 8 ? picture.palette.at(pixel) : pixel;
        std::uint32_t alpha = 255;
        if (picture.bitsPerPixel == 32 && anyAlpha) {
            alpha = pixel >> 24;  // all 0: padding, the image is opaque
        }
        for (const int shift : {16, 8, 0}) {
            auto value = static_cast<std::uint8_t>((colour >> shift) & 0xFF);
            // 16-bit pixels keep only the top 5 bits of each channel, and the expected byte widens
            // them by repeating the high bits. 0x80 gives five = 16 and 128 | 4 = 132, and 0xFF
            // gives 31 and 248 | 7 = 255.
            if (picture.bitsPerPixel == 16) {
                const auto five = static_cast<std::uint32_t>(value >> 3);
                value = static_cast<std::uint8_t>(five << 3 | five >> 2);
            }
            rgba.push_back(value);
        }
        rgba.push_back(static_cast<std::uint8_t>(alpha));
    }
    return rgba;
}

// The name goes to SCOPED_TRACE, so a failure shows which picture broke.
struct DecodeCase {
    std::string name;
    BmpPicture picture;
};

// headerSize defaults to 40, the info header most cases use.
BmpPicture truecolour(std::uint16_t bits, std::uint32_t width, std::uint32_t height, bool topDown,
                      std::uint32_t headerSize = 40) {
    BmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = bits;
    picture.topDown = topDown;
    picture.headerSize = headerSize;
    picture.pixels =
        pattern(width, height, {kRed, kGreen, kBlue, kWhite, kBlack, kYellow, 0x336699});
    // The 16-bit set includes 0x8040C0, whose channels are neither 0 nor 255, so the 5-bit
    // widening is exercised. 0x80, 0x40 and 0xC0 are expected as 132, 66 and 198.
    if (bits == 16) {
        picture.pixels = pattern(width, height, {kRed, kGreen, kBlue, kWhite, kBlack, 0x8040C0});
    }
    return picture;
}

BmpPicture paletted(std::uint16_t bits, std::uint32_t width, std::uint32_t height,
                    std::uint32_t entries, std::uint32_t usedEntries, bool topDown,
                    std::uint32_t headerSize = 40) {
    BmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = bits;
    picture.topDown = topDown;
    picture.headerSize = headerSize;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries 0 and 1 are 0x102030 and 0x112335. Because the step is odd, no two entries below
        // 2^24 coincide, so reading the wrong index always changes the colour.
        picture.palette.push_back((i * 0x010305U + 0x102030U) & 0xFFFFFFU);
    }
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < usedEntries; ++i) {
        // Indices run downward, so only the first usedEntries palette entries appear and index 0
        // comes last. With 5 used entries the pattern is 4, 3, 2, 1, 0.
        indices.push_back(usedEntries - 1 - i);
    }
    picture.pixels = pattern(width, height, indices);
    return picture;
}

TEST(BmpDecoding, EachDepthAndRowOrderGivesThePixelsTopRowFirst) {
    // Alpha varies per pixel and includes 0 on a colour (0x0000FF00). Since other pixels have
    // nonzero alpha, that 0 must be kept and not replaced by 255.
    BmpPicture alpha = truecolour(32, 3, 2, false);
    alpha.pixels = {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x40FFFFFF, 0x01000000, 0xC0123456};
    BmpPicture paddingAlpha = truecolour(32, 3, 2, true);  // alpha bytes all 0
    const std::vector<DecodeCase> cases = {
        {"24-bit bottom-up, rows padded", truecolour(24, 5, 3, false)},
        {"24-bit top-down", truecolour(24, 5, 3, true)},
        {"24-bit one column", truecolour(24, 1, 4, false)},
        {"32-bit with alpha", alpha},
        {"32-bit alpha all 0 is opaque", paddingAlpha},
        {"16-bit 5-5-5", truecolour(16, 3, 3, false)},
        {"16-bit top-down, odd width", truecolour(16, 5, 2, true)},
        {"8-bit, short palette", paletted(8, 7, 3, 5, 5, false)},
        {"8-bit, 256 entries, top-down", paletted(8, 17, 3, 256, 256, true)},
        {"4-bit, odd width", paletted(4, 5, 2, 16, 16, false)},
        {"4-bit, 3 entries", paletted(4, 9, 3, 3, 3, true)},
        {"1-bit, across bytes, bottom-up", paletted(1, 9, 3, 2, 2, false)},
        {"1-bit, 33 wide, top-down", paletted(1, 33, 2, 2, 2, true)},
        {"12-byte header, 24-bit", truecolour(24, 3, 2, false, 12)},
        // The old header's palette is read 4 entries short of what the
        // offset leaves room for: the first ones are used.
        {"12-byte header, 8-bit", paletted(8, 3, 3, 8, 4, false, 12)},
        {"108-byte header, 32-bit", truecolour(32, 3, 2, false, 108)},
        {"124-byte header, 24-bit", truecolour(24, 2, 3, true, 124)},
        {"124-byte header, 8-bit", paletted(8, 4, 2, 6, 6, false, 124)},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        // ASSERT ends the whole test at the first case that is not decoded, so the remaining cases
        // are not run.
        ASSERT_EQ(decodeBmp(bmpFile(c.picture), image), ImageStatus::decoded);
        EXPECT_EQ(image.width, c.picture.width);
        EXPECT_EQ(image.height, c.picture.height);
        EXPECT_EQ(image.pixels, expectedRgba(c.picture));
    }
}

TEST(BmpDecoding, TheTopLeftPixelComesFirstWhateverTheRowOrder) {
    // Red at the top left, blue at the bottom right; the row order written
    // must not show in the result.
    for (const bool topDown : {false, true}) {
        for (const std::uint16_t bits : {std::uint16_t{24}, std::uint16_t{32}}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            BmpPicture picture = truecolour(bits, 2, 2, topDown);
            picture.pixels = {kRed, kWhite, kWhite, kBlue};
            RgbaImage image;
            ASSERT_EQ(decodeBmp(bmpFile(picture), image), ImageStatus::decoded);
            // Top row red and white, bottom row white and blue, all with alpha 255. 24-bit has no
            // alpha, and the 32-bit pattern's top bytes are all 0.
            const std::vector<std::uint8_t> expected = {255, 0,   0,   255, 255, 255, 255, 255,
                                                        255, 255, 255, 255, 0,   0,   255, 255};
            EXPECT_EQ(image.pixels, expected);
        }
    }
}

// Takes the bytes by value, so each case edits its own copy of rgb or indexed.
std::vector<std::uint8_t> with32(std::vector<std::uint8_t> bytes, std::size_t at,
                                 std::uint32_t value) {
    putLittle32(bytes, at, value);
    return bytes;
}

std::vector<std::uint8_t> with8(std::vector<std::uint8_t> bytes, std::size_t at,
                                std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Drops removed bytes from the end; removed must not exceed the size.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t removed) {
    bytes.resize(bytes.size() - removed);
    return bytes;
}

struct RefusalCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
    ImageStatus status;
};

TEST(BmpDecoding, BrokenAndUnsupportedFilesAreRefused) {
    using testing::kBmpBitsField;
    using testing::kBmpCompressionField;
    using testing::kBmpHeightField;
    using testing::kBmpPixelOffsetField;
    using testing::kBmpWidthField;
    // A 5-wide 24-bit row is 15 bytes padded to 16. So cut(rgb, 16) removes exactly the last
    // stored row, and cut(rgb, 2) leaves a pixel byte missing even after the final padding byte is
    // gone.
    const std::vector<std::uint8_t> rgb = bmpFile(truecolour(24, 5, 3, false));  // rows of 16
    const std::vector<std::uint8_t> indexed = bmpFile(paletted(8, 4, 2, 2, 2, false));
    // The rows of indexed start after the 14-byte file header, the 40-byte info header and two
    // 4-byte palette entries, at byte 62. Each row holds 4 one-byte indices with no padding.
    const std::size_t indexedPixels = 14 + 40 + 2 * 4;
    const std::string text = "BM is the start of this text, which is not an image at all.";
    // Byte 14 is the info header's size field and byte 26 its planes field. A pixel offset of 54
    // points just past the two headers, leaving no room for a palette. 0xFFFFFFFB is a width of
    // -5, and 0U - 16385U is a top-down height of 16385. indexedPixels + 1 makes the second pixel
    // 2 in a 2-entry palette, and indexedPixels + 7 is the last index of the second stored row.
    // The size cases and the most negative height answer tooLarge, not notDecodable.
    const std::vector<RefusalCase> cases = {
        {"empty", {}, ImageStatus::notDecodable},
        {"the magic alone", {'B', 'M'}, ImageStatus::notDecodable},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), ImageStatus::notDecodable},
        {"a PNG signature",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
         ImageStatus::notDecodable},
        {"another magic", with8(rgb, 1, 'A'), ImageStatus::notDecodable},
        {"unknown header size", with32(rgb, 14, 64), ImageStatus::notDecodable},
        {"header cut short", cut(rgb, rgb.size() - 30), ImageStatus::notDecodable},
        {"RLE8", with32(indexed, kBmpCompressionField, 1), ImageStatus::notDecodable},
        {"RLE4", with32(indexed, kBmpCompressionField, 2), ImageStatus::notDecodable},
        {"embedded JPEG", with32(rgb, kBmpCompressionField, 4), ImageStatus::notDecodable},
        {"bit fields at 24 bits", with32(rgb, kBmpCompressionField, 3), ImageStatus::notDecodable},
        {"2 bits per pixel", with8(indexed, kBmpBitsField, 2), ImageStatus::notDecodable},
        {"0 bits per pixel", with8(rgb, kBmpBitsField, 0), ImageStatus::notDecodable},
        {"two planes", with8(rgb, 26, 2), ImageStatus::notDecodable},
        {"width 0", with32(rgb, kBmpWidthField, 0), ImageStatus::notDecodable},
        {"negative width", with32(rgb, kBmpWidthField, 0xFFFFFFFBU), ImageStatus::notDecodable},
        {"height 0", with32(rgb, kBmpHeightField, 0), ImageStatus::notDecodable},
        {"the most negative height", with32(rgb, kBmpHeightField, 0x80000000U),
         ImageStatus::tooLarge},
        {"last row missing", cut(rgb, 16), ImageStatus::notDecodable},
        {"last row one byte short", cut(rgb, 2), ImageStatus::notDecodable},
        {"rows start past the end", with32(rgb, kBmpPixelOffsetField, 0xFFFFFF00U),
         ImageStatus::notDecodable},
        {"rows start inside the header", with32(rgb, kBmpPixelOffsetField, 40),
         ImageStatus::notDecodable},
        {"no palette", with32(indexed, kBmpPixelOffsetField, 54), ImageStatus::notDecodable},
        {"a pixel past the palette", with8(indexed, indexedPixels + 1, 2),
         ImageStatus::notDecodable},
        {"the last index past the palette", with8(indexed, indexedPixels + 4 + 3, 255),
         ImageStatus::notDecodable},
        {"16385 wide", with32(rgb, kBmpWidthField, 16385), ImageStatus::tooLarge},
        {"16385 high, top-down", with32(rgb, kBmpHeightField, 0U - 16385U), ImageStatus::tooLarge},
        {"8193 by 8192", with32(with32(rgb, kBmpWidthField, 8193), kBmpHeightField, 8192),
         ImageStatus::tooLarge},
        {"2^31 - 1 wide", with32(rgb, kBmpWidthField, 0x7FFFFFFF), ImageStatus::tooLarge},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        // Preset so that the check below shows a refused file leaves the output image untouched.
        image.width = 7;
        EXPECT_EQ(decodeBmp(c.bytes, image), c.status);
        EXPECT_EQ(image.width, 7U) << "the image is set only when decoded";
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(BmpDecoding, TheLimitsAreInclusiveAndTheLastPaddingMayBeMissing) {
    RgbaImage image;
    // The widest and tallest pictures decode, so the side limit accepts kMaxImageSide itself.
    BmpPicture wide = truecolour(24, kMaxImageSide, 1, false);
    ASSERT_EQ(decodeBmp(bmpFile(wide), image), ImageStatus::decoded);
    EXPECT_EQ(image.width, kMaxImageSide);
    EXPECT_EQ(image.pixels, expectedRgba(wide));

    // A 1-bit picture one pixel wide still stores 4 bytes per row, so this makes a tall file from
    // few pixels.
    BmpPicture tall = paletted(1, 1, kMaxImageSide, 2, 2, true);
    ASSERT_EQ(decodeBmp(bmpFile(tall), image), ImageStatus::decoded);
    EXPECT_EQ(image.height, kMaxImageSide);
    EXPECT_EQ(image.pixels, expectedRgba(tall));

    // 5 pixels of 3 bytes: 1 byte of padding after each row.
    const BmpPicture picture = truecolour(24, 5, 3, false);
    // Removing only the last row's padding byte still decodes. By contrast, cut(rgb, 2) in the
    // refusal test also removes a pixel byte and is refused.
    EXPECT_EQ(decodeBmp(cut(bmpFile(picture), 1), image), ImageStatus::decoded);
    EXPECT_EQ(image.pixels, expectedRgba(picture));
}

// A pixel naming an entry past the palette is refused wherever it lies in
// its byte; the bits after a row's last pixel are not pixels and may hold
// anything.
TEST(BmpDecoding, PaletteIndicesAreCheckedForEachPixelAlone) {
    // 14 + 40 + 3 * 4 = 66: the pixel bytes begin right after three palette entries.
    const std::size_t rows = 14 + 40 + 3 * 4;  // 3 palette entries
    BmpPicture four = paletted(4, 3, 1, 3, 3, false);
    four.pixels = {0, 1, 2};
    const std::vector<std::uint8_t> fourFile = bmpFile(four);  // bytes 0x01 0x20
    RgbaImage image;
    ASSERT_EQ(decodeBmp(fourFile, image), ImageStatus::decoded);
    // The low nibble of the second byte follows the third pixel. 0x2F keeps pixel 2 and puts 15
    // into padding, which must be ignored.
    EXPECT_EQ(decodeBmp(with8(fourFile, rows + 1, 0x2F), image), ImageStatus::decoded);
    EXPECT_EQ(image.pixels, expectedRgba(four));
    // Each value puts an index of 3 or more into one of the first two pixels, in either nibble:
    // 0x31 and 0xF0 into the first, 0x03 and 0x0F into the second.
    for (const int first : {0x31, 0x03, 0xF0, 0x0F}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(decodeBmp(with8(fourFile, rows, static_cast<std::uint8_t>(first)), image),
                  ImageStatus::notDecodable);
    }
    // 0x30 makes the third pixel 3 and leaves the padding nibble at 0.
    EXPECT_EQ(decodeBmp(with8(fourFile, rows + 1, 0x30), image), ImageStatus::notDecodable);

    // One entry: every pixel must be 0.
    BmpPicture one = paletted(1, 10, 1, 1, 1, false);
    // One palette entry, so the pixels start at byte 58. Ten 1-bit pixels fill the first byte and
    // the top two bits of the second.
    const std::size_t oneRows = 14 + 40 + 4;
    const std::vector<std::uint8_t> oneFile = bmpFile(one);
    // 0x3F keeps the bits of pixels 8 and 9 at 0 and sets only the six padding bits.
    EXPECT_EQ(decodeBmp(with8(oneFile, oneRows + 1, 0x3F), image), ImageStatus::decoded);
    EXPECT_EQ(image.pixels, expectedRgba(one));
    // Each edit turns one real pixel to 1: the first (0x80 of byte 0), the eighth (0x01 of byte 0)
    // and the tenth (0x40 of byte 1).
    for (const auto& [at, value] : {std::pair<std::size_t, int>{0, 0x80}, {0, 0x01}, {1, 0x40}}) {
        SCOPED_TRACE(std::to_string(at) + ": " + std::to_string(value));
        EXPECT_EQ(decodeBmp(with8(oneFile, oneRows + at, static_cast<std::uint8_t>(value)), image),
                  ImageStatus::notDecodable);
    }
}

// Every header byte and the first pixel bytes set to values that break
// lengths, counts and signs, and every shorter prefix of the files: each
// result is a status, and a decoded image has the size it says and comes
// out the same again. Under the sanitizers, no read or write goes astray.
TEST(BmpDecoding, DamagedFilesNeverBreakTheDecoder) {
    // Together these cover every depth, the 12- and 124-byte headers, and both row orders.
    const std::vector<BmpPicture> pictures = {
        truecolour(24, 5, 3, false),        paletted(8, 7, 3, 5, 5, false),
        paletted(4, 5, 2, 16, 16, true),    paletted(1, 9, 3, 2, 2, false),
        truecolour(32, 3, 2, false, 124),   truecolour(16, 3, 3, false),
        paletted(8, 3, 3, 8, 4, false, 12),
    };
    std::size_t decoded = 0;
    std::size_t refused = 0;
    // Each input must give either one of the two refusal statuses, or an image with 4 bytes per
    // pixel that decodes the same way a second time.
    const auto check = [&](const std::vector<std::uint8_t>& bytes) {
        RgbaImage first;
        const ImageStatus status = decodeBmp(bytes, first);
        if (status != ImageStatus::decoded) {
            EXPECT_TRUE(status == ImageStatus::notDecodable || status == ImageStatus::tooLarge);
            ++refused;
            return;
        }
        ++decoded;
        // The product starts from std::size_t{4}, so it is computed in std::size_t and not in the
        // 32-bit type of width.
        ASSERT_EQ(first.pixels.size(), std::size_t{4} * first.width * first.height);
        RgbaImage second;
        ASSERT_EQ(decodeBmp(bytes, second), ImageStatus::decoded);
        EXPECT_EQ(first.pixels, second.pixels);
    };
    for (const BmpPicture& picture : pictures) {
        const std::vector<std::uint8_t> file = bmpFile(picture);
        // Varying the first 200 bytes reaches the headers, the palettes and the start of the rows
        // of these small files. Each byte gets values near 0, near the sign bit and near 0xFF.
        for (std::size_t at = 0; at < file.size() && at < 200; ++at) {
            for (const int value : {0x00, 0x01, 0x07, 0x7F, 0x80, 0xFE, 0xFF}) {
                check(with8(file, at, static_cast<std::uint8_t>(value)));
            }
        }
        // Lengths 0 to size - 1 cover every proper prefix, the empty file included.
        for (std::size_t length = 0; length < file.size(); ++length) {
            check(cut(file, file.size() - length));
        }
    }
    // Both outcomes occur, so the sweep reaches the decoder itself.
    EXPECT_GT(decoded, 100U);
    EXPECT_GT(refused, 100U);
}

}  // namespace
}  // namespace grelvin
