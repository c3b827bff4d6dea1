/*
 * Builds the bytes of a BMP file from a BmpPicture. It packs and pads every row first, so that the
 * pixel size is known before the headers are written. The headers come next: the 12-byte core form
 * with 16-bit sizes, or the longer form with 32-bit fields, zero-filled up to `headerSize`. The
 * palette and then the rows follow. `putLittle32` overwrites a 32-bit field in a file that has
 * already been built.
 */
#include "support/bmp_file_builder.h"

#include <cstddef>

namespace grelvin::testing {

namespace {

// Writes the low byte first and drops everything above bit 15, which is why append32 passes the
// two halves separately.
void append16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    append16(bytes, value & 0xFFFF);
    append16(bytes, value >> 16);
}

// Extracts one 8-bit channel; for example, 0x00AABBCC with shift 8 gives 0xBB.
std::uint8_t channel(std::uint32_t colour, int shift) {
    return static_cast<std::uint8_t>((colour >> shift) & 0xFF);
}

void appendPixel(std::vector<std::uint8_t>& row, std::uint32_t bits, std::uint32_t pixel) {
    switch (bits) {
        // Each channel keeps its top 5 bits: 0xFF8040 gives (31 << 10) | (16 << 5) | 8 = 0x7E08.
        case 16:
            // x-5-5-5, blue in the lowest bits.
            append16(row, (std::uint32_t{channel(pixel, 16)} >> 3) << 10 |
                              (std::uint32_t{channel(pixel, 8)} >> 3) << 5 |
                              std::uint32_t{channel(pixel, 0)} >> 3);
            break;
        // Channels are stored blue, green, red, with alpha added only at 32 bits; any other bit
        // count appends nothing.
        case 24:
        case 32:
            row.push_back(channel(pixel, 0));
            row.push_back(channel(pixel, 8));
            row.push_back(channel(pixel, 16));
            if (bits == 32) {
                row.push_back(channel(pixel, 24));
            }
            break;
        default:
            break;
    }
}

// Row y starts at y * width in `pixels`, so `pixels` must hold at least (y + 1) * width entries.
std::vector<std::uint8_t> rowBytes(const BmpPicture& picture, std::size_t y) {
    std::vector<std::uint8_t> row;
    const std::uint32_t bits = picture.bitsPerPixel;
    const std::uint32_t* pixels = picture.pixels.data() + y * picture.width;
    // Packs 8 / bits indices into each byte, leftmost pixel in the high bits, and fills the slots
    // past the width with 0. At 4 bits, width 3 and indices 1, 2, 3, this gives 0x12 and 0x30.
    if (bits <= 8) {
        const std::uint32_t perByte = 8 / bits;
        for (std::uint32_t x = 0; x < picture.width; x += perByte) {
            std::uint32_t byte = 0;
            for (std::uint32_t i = 0; i < perByte; ++i) {
                const std::uint32_t index = x + i < picture.width ? pixels[x + i] : 0;
                // The mask keeps only the low `bits` bits of an index, so a larger index cannot
                // spill into its neighbour's slot.
                byte |= (index & ((1U << bits) - 1)) << (8 - bits * (i + 1));
            }
            row.push_back(static_cast<std::uint8_t>(byte));
        }
    } else {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            appendPixel(row, bits, pixels[x]);
        }
    }
    // Pads to a multiple of 4; for example, 24 bits at width 5 gives 15 bytes, padded to 16.
    while (row.size() % 4 != 0) {
        row.push_back(0);
    }
    return row;
}

}  // namespace

// Uses at(), so a field past the end of `bytes` throws std::out_of_range instead of growing the
// vector.
void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

std::vector<std::uint8_t> bmpFile(const BmpPicture& picture) {
    // A 12-byte header is the core form: 3-byte palette entries and 16-bit width and height.
    const bool old = picture.headerSize == 12;
    const std::uint32_t paletteBytes =
        static_cast<std::uint32_t>(picture.palette.size()) * (old ? 3U : 4U);
    // For example, a 40-byte header with 2 colours puts the pixels at 14 + 40 + 8 = 62.
    const std::uint32_t offset = 14 + picture.headerSize + paletteBytes;
    std::vector<std::uint8_t> rows;
    // For a bottom-up picture of height 3, the rows are written in the order 2, 1, 0.
    for (std::size_t i = 0; i < picture.height; ++i) {
        const std::size_t y = picture.topDown ? i : picture.height - 1 - i;
        const std::vector<std::uint8_t> row = rowBytes(picture, y);
        rows.insert(rows.end(), row.begin(), row.end());
    }

    std::vector<std::uint8_t> bytes{'B', 'M'};
    append32(bytes, offset + static_cast<std::uint32_t>(rows.size()));
    append32(bytes, 0);  // the two reserved words
    append32(bytes, offset);
    append32(bytes, picture.headerSize);
    if (old) {
        append16(bytes, picture.width);
        append16(bytes, picture.height);
    } else {
        append32(bytes, picture.width);
        // Unsigned wrap-around stores the negated height; a height of 2 becomes 0xFFFFFFFE.
        append32(bytes, picture.topDown ? 0U - picture.height : picture.height);
    }
    append16(bytes, 1);  // planes
    append16(bytes, picture.bitsPerPixel);
    if (!old) {
        append32(bytes, 0);  // no compression
        append32(bytes, static_cast<std::uint32_t>(rows.size()));
        append32(bytes, 2835);  // 72 dots per inch, both ways
        append32(bytes, 2835);
        append32(bytes, static_cast<std::uint32_t>(picture.palette.size()));
        // The header is 54 bytes long at this point, so the resize adds nothing for a 40-byte
        // header and only zero-fills the larger ones.
        append32(bytes, 0);
        // The later headers' masks, colour space and the rest: zeros, which
        // with no compression mean the default layout.
        bytes.resize(14 + picture.headerSize, 0);
    }
    // Entries are written blue, green, red, plus a zero byte except in the core form.
    for (const std::uint32_t colour : picture.palette) {
        bytes.push_back(channel(colour, 0));
        bytes.push_back(channel(colour, 8));
        bytes.push_back(channel(colour, 16));
        if (!old) {
            bytes.push_back(0);
        }
    }
    // The palette ends exactly at `offset`, so the rows start where the header says they do.
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

}  // namespace grelvin::testing
