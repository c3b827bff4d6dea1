#pragma once

#include <cstdint>

// What the decoders tell a watcher about a chunk as they read it: the counts
// they read and the records those counts promise, the records the file
// delivered, where each string ended and why, what a capacity or the end of
// the file cut. The converter watches nothing and passes no observer; each
// report then costs the decoder one test of a null pointer.
namespace grelvin {

// Which decoder read a chunk.
enum class ChunkKind : std::uint8_t {
    vertices,           // SM01 to SM05, SMRT
    trianglesAndParts,  // ARC0
    textureGroup,       // SKA0 to SKZ0
    collisionMesh,      // COLO
    hitBoxes,           // SMHP
    discardedWords,     // EDTR, MCA0 to MCZ0: size / 4 words
    discardedValue,     // CHER: one 16-bit value
    discardedRecords,   // SMED: a count and two runs of records
};

// A run of records that a decoder reads by a count.
enum class RecordsKind : std::uint8_t {
    vertices,         // 32 bytes, by the vertex count
    indexTriples,     // 6 bytes, by the mesh's index count / 3
    skipped64,        // ARC0's first run: 64-byte records
    skipped16,        // ARC0's second run: 16-byte records
    skipped2,         // ARC0's third run: 2-byte values
    triangles,        // 6 bytes, by ARC0's corner count / 3
    parts,            // a length byte, the name, six 32-bit values
    textureNames,     // strings of 16-bit units
    collisionPoints,  // 12 bytes
    collisionFaces,   // 6 bytes
    hitBoxes,         // a 48-byte matrix and a string of 16-bit units
    words,            // 4 bytes, by the chunk's size / 4
    value,            // one 2-byte value, whatever the size
    sixByteRecords,   // SMED's first run, by its count + 1
    fourByteRecords,  // SMED's second run, by the same count
};

struct RecordsReport {
    RecordsKind kind = RecordsKind::words;
    std::uint64_t countPosition = 0;  // where the count lies; the chunk header for words
    std::int64_t given = 0;           // the count field as read
    std::int64_t count = 0;           // the records the decoder reads by it
    std::uint64_t start = 0;          // where the first record lies
    std::uint32_t recordSize = 0;     // 0 where records vary in size
    std::uint64_t delivered = 0;      // records that begin in the file
    std::uint64_t capacity = 0;       // the store table's nominal size; 0 when not kept
};

// A string of the file.
enum class StringField : std::uint8_t {
    objectName,
    infoString,
    authorName,
    groupName,    // a texture group's name
    textureName,  // one of a group's texture names
    hitBoxName,
    partName,  // a length byte and that many bytes
};

// Why a string ended.
enum class StringEnd : std::uint8_t {
    terminator,        // a unit whose low byte is zero
    endOfFile,         // the file ended after some of it
    nothingDelivered,  // its first read met the end of the file
    length,            // a part name: its length byte
};

struct StringReport {
    StringField field = StringField::objectName;
    std::uint32_t index = 0;   // the texture, hit box or part it names
    std::uint64_t start = 0;   // a part name's length byte
    std::uint64_t end = 0;     // past the file's end for a part name it cuts
    std::uint64_t length = 0;  // characters delivered; a part name's length byte
    std::uint64_t kept = 0;    // characters or bytes the store keeps
    StringEnd ended = StringEnd::terminator;
};

// Reported last by each decoder: `end` is where its reads end by the chunk's
// counts, `cut` that the end of the file came before the counts were met
// (`end` then lies at or past the file's end).
struct ChunkReport {
    ChunkKind kind = ChunkKind::discardedWords;
    std::uint64_t end = 0;
    bool cut = false;
};

// Receives the reports; every function is set when the observer is given.
struct DecodeObserver {
    void* context = nullptr;
    void (*records)(void* context, const RecordsReport& report) = nullptr;
    void (*string)(void* context, const StringReport& report) = nullptr;
    void (*chunk)(void* context, const ChunkReport& report) = nullptr;
};

// The records of `recordSize` bytes from `start` that begin in a file of
// `fileSize` bytes: at most `count`, none for a count of 0 or less.
constexpr std::uint64_t recordsBegun(std::uint64_t fileSize, std::uint64_t start,
                                     std::uint32_t recordSize, std::int64_t count) {
    if (count <= 0 || start >= fileSize || recordSize == 0) {
        return 0;
    }
    const std::uint64_t bytes = fileSize - start;
    const std::uint64_t begun = bytes / recordSize + (bytes % recordSize != 0 ? 1 : 0);
    return begun < static_cast<std::uint64_t>(count) ? begun : static_cast<std::uint64_t>(count);
}

// The bytes `count` records of `recordSize` bytes take; none for a count of
// 0 or less. Counts come from 32-bit fields, so the product stays far from
// overflow.
constexpr std::uint64_t recordBytes(std::uint32_t recordSize, std::int64_t count) {
    return count <= 0 ? 0 : static_cast<std::uint64_t>(count) * recordSize;
}

}  // namespace grelvin
