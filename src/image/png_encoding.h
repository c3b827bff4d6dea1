#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/rgba_image.h"

namespace grelvin {

// The image as the bytes of a PNG file (8-bit RGBA, every pixel as given),
// through libpng. The file holds no time or text chunk, so the same image
// gives the same bytes. Empty when the library fails or when `pixels` does
// not hold 4 * width * height bytes; std::bad_alloc when memory runs out.
std::vector<std::uint8_t> encodePng(const RgbaImage& image);

// The image a PNG file holds, as 8-bit RGBA; size 0 when it cannot be read
// or holds more than kMaxDecodedPngPixels. For tests and for checking what
// was written.
inline constexpr std::uint64_t kMaxDecodedPngPixels = std::uint64_t{1} << 26;
RgbaImage decodePng(std::span<const std::uint8_t> bytes);

}  // namespace grelvin
