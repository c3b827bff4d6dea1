#include "image/bmp_decoding.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace grelvin {

namespace {

// A BMP file: a 14-byte file header ("BM", the file's size, two reserved
// words, the offset of the pixel rows), then an information header whose
// first 4 bytes give its size: 12 in the oldest form (16-bit width and
// height), 40, 56, 108 or 124 in the later ones (32-bit signed width and
// height; a negative height means the rows run from the top). A palette of
// 3-byte (12-byte header) or 4-byte entries may follow, up to the offset.
// Rows are padded to a multiple of 4 bytes.
constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

std::uint32_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

// What the headers say, as far as the checks below need it.
struct BmpLayout {
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // the number of rows, whatever their order
    std::uint32_t bitsPerPixel = 0;
    std::uint64_t pixelOffset = 0;
    std::uint64_t rowBytes = 0;  // with the padding
};

ImageStatus readLayout(std::span<const std::uint8_t> bytes, BmpLayout& layout) {
    if (bytes.size() < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return ImageStatus::notDecodable;
    }
    layout.headerSize = read32(bytes, 14);
    const std::uint32_t size = layout.headerSize;
    if (size != 12 && size != 40 && size != 56 && size != 108 && size != 124) {
        return ImageStatus::notDecodable;
    }
    if (bytes.size() < kFileHeaderBytes + size) {
        return ImageStatus::notDecodable;
    }
    layout.pixelOffset = read32(bytes, 10);
    std::uint32_t planes = 0;
    std::uint32_t compression = kCompressionNone;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (size == 12) {
        width = read16(bytes, 18);
        height = read16(bytes, 20);
        planes = read16(bytes, 22);
        layout.bitsPerPixel = read16(bytes, 24);
    } else {
        width = static_cast<std::int32_t>(read32(bytes, 18));
        height = static_cast<std::int32_t>(read32(bytes, 22));
        planes = read16(bytes, 26);
        layout.bitsPerPixel = read16(bytes, 28);
        compression = read32(bytes, 30);
    }
    const std::uint32_t bits = layout.bitsPerPixel;
    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    // The old header has no bit masks, which 16 and 32 bits need.
    const bool knownDepth = paletted || bits == 24 || (size != 12 && (bits == 16 || bits == 32));
    const bool knownCompression =
        compression == kCompressionNone ||
        (compression == kCompressionBitFields && (bits == 16 || bits == 32));
    if (planes != 1 || !knownDepth || !knownCompression || width <= 0 || height == 0) {
        return ImageStatus::notDecodable;
    }
    if (height < 0) {
        height = -height;  // from a 32-bit value: no overflow in 64 bits
    }
    if (width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<std::uint64_t>(width * height) > kMaxImagePixels) {
        return ImageStatus::tooLarge;
    }
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);

    // The 40- and 56-byte headers are followed by three masks with bit
    // fields; the pixel rows start after all of that.
    std::uint64_t headersEnd = kFileHeaderBytes + size;
    if (compression == kCompressionBitFields && (size == 40 || size == 56)) {
        headersEnd += 12;
    }
    if (layout.pixelOffset < headersEnd) {
        return ImageStatus::notDecodable;
    }
    // Every row present (the last one's padding may be missing): what the
    // decoder allocates then grows with the file's size.
    const std::uint64_t usedRowBytes = (std::uint64_t{layout.width} * bits + 7) / 8;
    layout.rowBytes = (std::uint64_t{layout.width} * bits + 31) / 32 * 4;
    if (bytes.size() < layout.pixelOffset + layout.rowBytes * (layout.height - 1) + usedRowBytes) {
        return ImageStatus::notDecodable;
    }
    return ImageStatus::decoded;
}

// The number of palette entries the decoder reads: those that fit between
// the headers and the pixel rows, counted as stb_image counts them (for the
// 12-byte header it counts from 12 bytes further on). Below 1 there is no
// palette.
std::int64_t paletteEntries(const BmpLayout& layout) {
    const auto offset = static_cast<std::int64_t>(layout.pixelOffset);
    if (layout.headerSize == 12) {
        return (offset - static_cast<std::int64_t>(kFileHeaderBytes) - 24) / 3;
    }
    return (offset - static_cast<std::int64_t>(kFileHeaderBytes + layout.headerSize)) / 4;
}

// Whether every pixel of a paletted image names an entry that the palette
// holds. The decoder reads the colour of any other index from memory it
// never set, which would make the output differ from run to run.
bool palettedPixelsValid(std::span<const std::uint8_t> bytes, const BmpLayout& layout) {
    const std::int64_t entries = paletteEntries(layout);
    const std::uint32_t bits = layout.bitsPerPixel;
    if (entries < 1 || entries > 256) {
        return false;
    }
    if (entries >= std::int64_t{1} << bits) {
        return true;  // every index has its entry
    }
    const std::size_t perByte = 8 / bits;
    const std::uint32_t mask = (1U << bits) - 1;
    for (std::uint64_t row = 0; row < layout.height; ++row) {
        const std::uint8_t* rowStart = bytes.data() + layout.pixelOffset + row * layout.rowBytes;
        for (std::size_t x = 0; x < layout.width; ++x) {
            // The leftmost pixel in the highest bits.
            const auto shift = static_cast<std::uint32_t>(8 - bits * (x % perByte + 1));
            const std::uint32_t index = (std::uint32_t{rowStart[x / perByte]} >> shift) & mask;
            if (index >= entries) {
                return false;
            }
        }
    }
    return true;
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool isOutOfMemory(const char* reason) {
    return reason != nullptr &&
           (std::strcmp(reason, "outofmem") == 0 || std::strcmp(reason, "Out of memory") == 0);
}

}  // namespace

ImageStatus decodeBmp(std::span<const std::uint8_t> bytes, RgbaImage& image) noexcept {
    // The checks keep the decoder to the BMP files it decodes in full: a
    // file starting with "BM" and a known header size goes to its BMP reader
    // alone, so no other format's reader sees these bytes.
    BmpLayout layout;
    const ImageStatus status = readLayout(bytes, layout);
    if (status != ImageStatus::decoded) {
        return status;
    }
    if (layout.bitsPerPixel <= 8 && !palettedPixelsValid(bytes, layout)) {
        return ImageStatus::notDecodable;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return ImageStatus::tooLarge;  // the decoder takes an int length
    }
    const int length = static_cast<int>(bytes.size());
    // The size as the decoder reads it, before it allocates.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        return ImageStatus::notDecodable;
    }
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (width != static_cast<std::int64_t>(layout.width) || rows != layout.height) {
        return ImageStatus::notDecodable;
    }
    // Rows top first, whatever another user of the library in this process
    // asked for: the setting for this thread overrides the global one.
    stbi_set_flip_vertically_on_load_thread(0);
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    if (pixels == nullptr) {
        return isOutOfMemory(stbi_failure_reason()) ? ImageStatus::outOfMemory
                                                    : ImageStatus::notDecodable;
    }
    if (width != static_cast<std::int64_t>(layout.width) || height != rows) {
        return ImageStatus::notDecodable;
    }
    const std::size_t size = std::size_t{4} * layout.width * layout.height;
    std::vector<std::uint8_t> copy;
    try {
        copy.assign(pixels.get(), pixels.get() + size);
    } catch (const std::bad_alloc&) {
        return ImageStatus::outOfMemory;
    }
    image.width = layout.width;
    image.height = layout.height;
    image.pixels = std::move(copy);
    return ImageStatus::decoded;
}

}  // namespace grelvin
