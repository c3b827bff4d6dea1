// Chunks whose content reaches neither the store nor the output. They are
// still read, record by record, because the walk ends after a chunk whose last
// read delivers nothing.
#include "reader/chunk_decoders.h"

namespace grelvin {

namespace {

// EDTR and MCA0 to MCZ0: size / 4 words, nothing when size is below 4.
void skipWords(InputCursor& input, const ChunkHeader& header, const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    const std::int64_t words = header.size / 4;
    skipRecords(input, 4, words);
    if (observer != nullptr) {
        const std::uint64_t size = fileSize(input);
        const std::uint64_t end = payload + recordBytes(4, words);
        observer->records(observer->context,
                          {RecordsKind::words, payload - 4, header.size, words, payload, 4,
                           recordsBegun(size, payload, 4, words), 0});
        observer->chunk(observer->context, {ChunkKind::discardedWords, end, end > size});
    }
}

}  // namespace

void readEdtrChunk(InputCursor& input, const ChunkHeader& header, ModelStore& /*store*/,
                   const DecodeObserver* observer) {
    skipWords(input, header, observer);
}

void readMcChunk(InputCursor& input, const ChunkHeader& header, ModelStore& /*store*/,
                 const DecodeObserver* observer) {
    skipWords(input, header, observer);
}

// One 16-bit value, whatever the size says.
void readCherChunk(InputCursor& input, const ChunkHeader& /*header*/, ModelStore& /*store*/,
                   const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    skipRecords(input, 2, 1);
    if (observer != nullptr) {
        const std::uint64_t size = fileSize(input);
        observer->records(observer->context, {RecordsKind::value, payload, 1, 1, payload, 2,
                                              recordsBegun(size, payload, 2, 1), 0});
        observer->chunk(observer->context,
                        {ChunkKind::discardedValue, payload + 2, payload + 2 > size});
    }
}

// A count c, then c + 1 records of 6 bytes and c + 1 records of 4 bytes.
void readSmedChunk(InputCursor& input, const ChunkHeader& /*header*/, ModelStore& /*store*/,
                   const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    const std::int32_t given = readInt32(input);
    const std::int64_t records = static_cast<std::int64_t>(given) + 1;
    skipRecords(input, 6, records);
    skipRecords(input, 4, records);
    if (observer != nullptr) {
        const std::uint64_t size = fileSize(input);
        const std::uint64_t first = payload + 4;
        const std::uint64_t second = first + recordBytes(6, records);
        const std::uint64_t end = second + recordBytes(4, records);
        observer->records(observer->context, {RecordsKind::sixByteRecords, payload, given, records,
                                              first, 6, recordsBegun(size, first, 6, records), 0});
        observer->records(observer->context,
                          {RecordsKind::fourByteRecords, payload, given, records, second, 4,
                           recordsBegun(size, second, 4, records), 0});
        observer->chunk(observer->context, {ChunkKind::discardedRecords, end, end > size});
    }
}

}  // namespace grelvin
