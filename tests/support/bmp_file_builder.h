#pragma once

#include <cstdint>
#include <vector>

namespace grelvin::testing {

// A BMP file to write, for the tests and the fuzz seeds: the fields that the
// decoder's cases vary.
struct BmpPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerPixel = 24;     // 1, 4 or 8 (palette), 16 (5-5-5), 24 or 32
    std::uint32_t headerSize = 40;       // 12, 40, 108 or 124
    bool topDown = false;                // rows from the top, as a negative height says
    std::vector<std::uint32_t> palette;  // 0xRRGGBB per entry
    // Top row first, each row from the left: palette indices, or 0xAARRGGBB
    // (alpha written at 32 bits only, the top bit of each 8-bit channel kept
    // at 16 bits).
    std::vector<std::uint32_t> pixels;
};

// The bytes of the file: file header, information header (no compression),
// the palette, then the rows, bottom row first unless `topDown`, each padded
// to a multiple of 4 bytes.
std::vector<std::uint8_t> bmpFile(const BmpPicture& picture);

// The offsets of the fields a test changes in a file with a 40-byte header.
inline constexpr std::size_t kBmpPixelOffsetField = 10;
inline constexpr std::size_t kBmpWidthField = 18;
inline constexpr std::size_t kBmpHeightField = 22;
inline constexpr std::size_t kBmpBitsField = 28;
inline constexpr std::size_t kBmpCompressionField = 30;

void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

}  // namespace grelvin::testing
