#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "inspector/rasterizer.h"

namespace grelvin::inspector {

// The picture as the bytes of a PNG file (8-bit RGBA), through libpng. The
// file holds no time or text chunk, so the same picture gives the same bytes.
// Empty when the library fails.
std::vector<std::uint8_t> encodePng(const Picture& picture);

// The picture a PNG file holds, as 8-bit RGBA; size 0 when it cannot be read.
// For tests and for checking what was written.
Picture decodePng(std::span<const std::uint8_t> bytes);

}  // namespace grelvin::inspector
