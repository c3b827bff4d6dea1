/*
 * Reads the 16-byte file header as one raw record and interprets it in place. The magic test
 * compares its leading bytes with kMagic, and the first chunk offset is copied out of the bytes at
 * kFirstChunkOffsetField.
 */
#include <cstring>

#include "reader/model_reader.h"

namespace grelvin {

namespace {
constexpr std::uint8_t kMagic[9] = {0x31, 0x46, 0x46, 0x45, 0x30, 0x46, 0x4E, 0x49, 0x00};
}

std::int32_t firstChunkOffset(const FileHeader& header) {
    std::int32_t value = 0;  // little-endian, as the host
    // memcpy takes the four bytes without assuming the array is aligned for an int32.
    std::memcpy(&value, header.bytes.data() + kFirstChunkOffsetField, sizeof value);
    return value;
}

FileHeader readFileHeader(InputCursor& input) {
    FileHeader header;
    readRecord(input, header.bytes);
    return header;
}

bool hasValidMagic(const FileHeader& header) {
    return std::memcmp(header.bytes.data(), kMagic, sizeof kMagic) == 0;
}

}  // namespace grelvin
