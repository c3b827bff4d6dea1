// ARC0: the triangles of the mesh and the parts that group them.
//
// Payload: ten unused words, a head of ten words with the counts, three
// arrays that are read and discarded, the triangles (three signed 16-bit
// vertex indices each) and the part records (a length byte, the name, six
// signed 32-bit values). Each field or record is one read, so that the count
// of the chunk's last read, which ends the walk when it is zero, comes out as
// the file dictates.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "reader/chunk_decoders.h"

namespace grelvin {

namespace {

constexpr std::uint32_t kUnusedWords = 10;
constexpr std::uint32_t kHeadSize = 40;
constexpr std::uint32_t kFirstSkippedRecordSize = 64;
constexpr std::uint32_t kSecondSkippedRecordSize = 16;
constexpr std::uint32_t kThirdSkippedRecordSize = 2;
constexpr std::uint32_t kTriangleRecordSize = 6;
constexpr std::uint32_t kPartValueCount = 6;
constexpr std::size_t kPartNameBytes = sizeof(Part::name);

// The counts of the head at payload offsets 40 to 79; the other words of the
// head are not used.
struct Arc0Head {
    std::int32_t firstSkippedCount = 0;   // 64-byte records
    std::int32_t triangleIndexCount = 0;  // triangle corners
    std::int32_t partCount = 0;
    std::int32_t thirdSkippedCount = 0;   // 2-byte values
    std::int32_t secondSkippedCount = 0;  // 16-byte records
};

// One 40-byte read; bytes that the end of the file cuts off count as zero.
Arc0Head readHead(InputCursor& input) {
    std::array<std::int32_t, kHeadSize / 4> words{};
    readRecord(input, words);
    Arc0Head head;
    head.firstSkippedCount = words[0];   // offset 40
    head.triangleIndexCount = words[1];  // offset 44
    head.partCount = words[3];           // offset 52
    head.thirdSkippedCount = words[4];   // offset 56
    head.secondSkippedCount = words[6];  // offset 64
    return head;
}

void decodeTriangle(const std::uint8_t* record, Face& face) {
    for (std::size_t corner = 0; corner < 3; ++corner) {
        const auto bits =
            static_cast<std::uint16_t>(record[2 * corner] | record[2 * corner + 1] << 8U);
        face.indices[corner] = static_cast<std::int16_t>(bits);
    }
}

// Reads triangle records into faces 0 to count - 1. A record cut short by the
// end of the file replaces only the bytes it delivered: the stored indices are
// laid out as the file's three little-endian 16-bit values, overlaid and
// widened again. Once the file is exhausted every remaining read delivers
// nothing and leaves its face alone, so those reads are accounted for at once.
//
// Records that the file holds whole are decoded straight from the input's
// window first, in one pass with the effect of their reads on the cursor: a
// large model holds a hundred thousand of them.
void readTriangles(InputCursor& input, std::int64_t count, Table<Face>& faces) {
    if (count <= 0) {
        return;
    }
    reserveRecords(faces, recordsRemaining(input, kTriangleRecordSize), count);
    const std::uint64_t whole = decodeWholeRecords(
        input, kTriangleRecordSize, static_cast<std::uint64_t>(count),
        [&faces](const std::uint8_t* bytes, std::uint64_t first, std::uint64_t records) {
            for (std::uint64_t i = 0; i < records; ++i, bytes += kTriangleRecordSize) {
                decodeTriangle(bytes, faces.slot(static_cast<std::size_t>(first + i)));
            }
        });
    for (auto i = static_cast<std::int64_t>(whole); i < count; ++i) {
        if (atEnd(input)) {
            skipRecords(input, kTriangleRecordSize, count - i);
            return;
        }
        const auto index = static_cast<std::size_t>(i);
        const Face& held = faces.at(index);
        std::array<std::uint8_t, kTriangleRecordSize> record{};
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const auto bits = static_cast<std::uint16_t>(held.indices[corner]);
            record[2 * corner] = static_cast<std::uint8_t>(bits & 0xFFU);
            record[2 * corner + 1] = static_cast<std::uint8_t>(bits >> 8U);
        }
        readRecord(input, record);
        decodeTriangle(record.data(), faces.slot(index));
    }
}

// The length byte of a part record, taken as unsigned (0 to 255); a length
// byte beyond the end of the file is 0.
std::uint32_t readNameLength(InputCursor& input) {
    std::uint8_t length = 0;
    readBytes(input, &length, 1);
    return length;
}

// One part record into `part`: L name bytes of which the first 64 are kept
// (name bytes beyond L, or not delivered, keep what they held), then the six
// values one read each. Returns L.
std::uint32_t readPart(InputCursor& input, Part& part) {
    const std::uint32_t nameLength = readNameLength(input);
    if (nameLength <= part.name.size()) {
        if (nameLength != 0) {
            readBytes(input, part.name.data(), nameLength);
        }
    } else {
        std::array<std::uint8_t, 255> name;
        const std::uint32_t delivered = readBytes(input, name.data(), nameLength);
        std::memcpy(part.name.data(), name.data(),
                    std::min<std::size_t>(delivered, part.name.size()));
    }
    std::int32_t* const values[kPartValueCount] = {&part.unused[0],  &part.unused[1],
                                                   &part.unused[2],  &part.firstIndex,
                                                   &part.indexCount, &part.trailing};
    for (std::int32_t* value : values) {
        readRecord(input, *value);  // a value cut short keeps its other bytes
    }
    return nameLength;
}

// A part record beyond the part table: read for its length and dropped.
void skipPart(InputCursor& input) {
    const std::uint32_t nameLength = readNameLength(input);
    skipRecords(input, nameLength, 1);
    skipRecords(input, sizeof(std::int32_t), kPartValueCount);
}

// Returns the number of part records that begin in the file. The name of
// each part kept in the table is reported.
std::int32_t readParts(InputCursor& input, std::int32_t count, ModelStore& store,
                       const DecodeObserver* observer) {
    for (std::int32_t p = 0; p < count; ++p) {
        if (atEnd(input)) {
            // Every read of the remaining records delivers nothing: no length,
            // no name, no value; the last of them leaves a count of zero.
            skipRecords(input, sizeof(std::int32_t), 1);
            return p;
        }
        const auto index = static_cast<std::size_t>(p);
        if (index < store.parts.size()) {
            const std::uint64_t start = readPosition(input);
            const std::uint32_t nameLength = readPart(input, store.parts[index]);
            if (observer != nullptr) {
                const std::uint64_t kept = std::min<std::uint64_t>(nameLength, kPartNameBytes);
                observer->string(observer->context,
                                 {StringField::partName, static_cast<std::uint32_t>(p), start,
                                  start + 1 + nameLength, nameLength, kept, StringEnd::length});
            }
        } else {
            skipPart(input);
        }
    }
    return count > 0 ? count : 0;
}

// Where each run lies by the head's counts, whether or not the file holds it.
// Part records vary in size; where one is cut the reads end at the file's end.
void reportArc0(const InputCursor& input, std::uint64_t payload, const Arc0Head& head,
                std::int32_t partsBegun, const DecodeObserver& observer) {
    const std::uint64_t size = fileSize(input);
    const std::uint64_t headAt = payload + std::uint64_t{4} * kUnusedWords;
    struct Run {
        RecordsKind kind;
        std::uint64_t countOffset;  // in the head
        std::int32_t given;
        std::int64_t count;
        std::uint32_t recordSize;
        std::uint64_t capacity;
    };
    const Run runs[] = {
        {RecordsKind::skipped64, 0, head.firstSkippedCount, head.firstSkippedCount,
         kFirstSkippedRecordSize, 0},
        {RecordsKind::skipped16, 24, head.secondSkippedCount, head.secondSkippedCount,
         kSecondSkippedRecordSize, 0},
        {RecordsKind::skipped2, 16, head.thirdSkippedCount, head.thirdSkippedCount,
         kThirdSkippedRecordSize, 0},
        {RecordsKind::triangles, 4, head.triangleIndexCount, head.triangleIndexCount / 3,
         kTriangleRecordSize, kFaceCapacity},
    };
    std::uint64_t at = headAt + kHeadSize;
    for (const Run& run : runs) {
        observer.records(
            observer.context,
            {run.kind, headAt + run.countOffset, run.given, run.count, at, run.recordSize,
             recordsBegun(size, at, run.recordSize, run.count), run.capacity});
        at += recordBytes(run.recordSize, run.count);
    }
    observer.records(observer.context,
                     {RecordsKind::parts, headAt + 12, head.partCount, head.partCount, at, 0,
                      static_cast<std::uint64_t>(partsBegun), kPartCapacity});
    // The last part read is cut when its last value came short.
    const bool partCut = partsBegun > 0 && lastReadCount(input) != sizeof(std::int32_t);
    const bool cut = at > size || partsBegun < head.partCount || partCut;
    const std::uint64_t end = partsBegun > 0 ? (partCut ? size : readPosition(input)) : at;
    observer.chunk(observer.context, {ChunkKind::trianglesAndParts, end, cut});
}

}  // namespace

void readArc0Chunk(InputCursor& input, const ChunkHeader& /*header*/, ModelStore& store,
                   const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    skipRecords(input, 4, kUnusedWords);
    const Arc0Head head = readHead(input);
    skipRecords(input, kFirstSkippedRecordSize, head.firstSkippedCount);
    skipRecords(input, kSecondSkippedRecordSize, head.secondSkippedCount);
    skipRecords(input, kThirdSkippedRecordSize, head.thirdSkippedCount);
    const std::int64_t triangleCount = head.triangleIndexCount / 3;
    readTriangles(input, triangleCount, store.faces);
    store.partCount = head.partCount;
    const std::int32_t partsBegun = readParts(input, head.partCount, store, observer);
    if (observer != nullptr) {
        reportArc0(input, payload, head, partsBegun, *observer);
    }
}

}  // namespace grelvin
