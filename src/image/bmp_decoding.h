#pragma once

#include <cstdint>
#include <span>

#include "image/rgba_image.h"

namespace grelvin {

enum class ImageStatus { decoded, notDecodable, tooLarge, outOfMemory };

// The largest image decoded: 16384 pixels on a side (the largest texture
// most graphics hardware of today takes, so a viewer could not show a larger
// one anyway) and 64 Mi pixels in all (8192 by 8192: 256 MiB as RGBA, far
// beyond the textures of the archives' era, and a bound on the memory one
// texture takes).
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

// The image a BMP file holds, as 8-bit RGBA with the top row first whatever
// the file's row order: 1, 4 and 8 bits per pixel with a palette, 16 and 32
// with or without bit masks, 24. A 32-bit image whose alpha bytes are all 0
// is opaque (the alpha byte was padding). Refused as notDecodable: RLE and
// embedded JPEG or PNG data, a header that is not one of the known sizes,
// pixel rows shorter than the header says, a pixel naming a palette entry
// the file does not hold, and anything else the decoder rejects. tooLarge
// beyond the limits above, checked before any pixel is decoded. As every
// row must be in the file, the memory taken is bounded by the limits and by
// the file's size (two RGBA copies, 8 bytes, per bit of a 1-bit image).
// `image` is set only when the image is decoded. Any bytes are safe: the
// fuzz target may feed it anything.
ImageStatus decodeBmp(std::span<const std::uint8_t> bytes, RgbaImage& image) noexcept;

}  // namespace grelvin
