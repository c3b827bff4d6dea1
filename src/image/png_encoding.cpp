#include "inspector/png_encoding.h"

#include <png.h>

#include <cstring>

namespace grelvin::inspector {

std::vector<std::uint8_t> encodePng(const Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.size;
    image.height = picture.size;
    image.format = PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(4 * picture.size);
    png_alloc_size_t length = 0;
    // The first call measures, the second writes.
    if (png_image_write_to_memory(&image, nullptr, &length, 0, picture.rgba.data(), stride,
                                  nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    std::vector<std::uint8_t> bytes(length);
    if (png_image_write_to_memory(&image, bytes.data(), &length, 0, picture.rgba.data(), stride,
                                  nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    bytes.resize(length);
    return bytes;
}

Picture decodePng(std::span<const std::uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    if (image.width != image.height || image.width == 0 || image.width > kMaxPictureSize) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.size = image.width;
    picture.rgba.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(image)));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

}  // namespace grelvin::inspector
