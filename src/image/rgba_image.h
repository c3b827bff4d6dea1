#pragma once

#include <cstdint>
#include <vector>

namespace grelvin {

// An image of 8-bit RGBA pixels, rows from the top, each row from the left:
// `pixels` holds 4 * width * height bytes.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace grelvin
