/*
 * Converts between RgbaImage and PNG bytes through libpng's simplified API. encodePng returns an
 * empty vector on any failure and decodePng a default RgbaImage; after a failing libpng call each
 * path frees libpng's state before returning.
 */
#include "image/png_encoding.h"

#include <png.h>

#include <cstring>

namespace grelvin {

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
    const std::uint64_t rowBytes = 4 * std::uint64_t{image.width};
    // The buffer must be exactly height rows of width times 4 bytes: width 3 and height 2 need 24
    // bytes, so 25 fails the remainder test and 12 the quotient test. The row size must also fit
    // the png_int_32 stride.
    if (image.width == 0 || image.height == 0 || rowBytes > PNG_UINT_31_MAX ||
        image.pixels.size() / rowBytes != image.height || image.pixels.size() % rowBytes != 0) {
        return {};
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(rowBytes);
    png_alloc_size_t length = 0;
    // The first call measures, the second writes.
    if (png_image_write_to_memory(&png, nullptr, &length, 0, image.pixels.data(), stride,
                                  nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    std::vector<std::uint8_t> bytes(length);
    if (png_image_write_to_memory(&png, bytes.data(), &length, 0, image.pixels.data(), stride,
                                  nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    // The second call stores the length actually written.
    bytes.resize(length);
    return bytes;
}

RgbaImage decodePng(std::span<const std::uint8_t> bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    if (png.width == 0 || png.height == 0 ||
        std::uint64_t{png.width} * png.height > kMaxDecodedPngPixels) {
        png_image_free(&png);
        return {};
    }
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image;
    image.width = png.width;
    image.height = png.height;
    // PNG_IMAGE_SIZE depends on png.format, so the format has to be set first.
    image.pixels.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(png)));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    return image;
}

}  // namespace grelvin
