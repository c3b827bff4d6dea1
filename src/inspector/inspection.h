#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_store.h"
#include "reader/chunk_walk.h"
#include "reader/decode_report.h"
#include "reader/model_reader.h"

namespace grelvin::inspector {

// One chunk header the walk read whole, and what its handler did.
struct ChunkRecord {
    std::int64_t position = 0;  // of the 12-byte header
    ChunkHeader header;
    ChunkHandler handler = nullptr;  // nullptr: an id the chunk table does not know
    std::uint64_t bytesRead = 0;     // delivered to the handler
    std::size_t readEnd = 0;         // the read position the handler left, at most the file size
    std::uint32_t lastReadCount = 0;
    // As the decoder reported it, when one ran: which it was, where its reads
    // end by the chunk's counts and whether the end of the file cut them.
    bool decoded = false;
    ChunkKind decoder = ChunkKind::discardedWords;
    std::uint64_t layoutEnd = 0;
    bool cut = false;
};

// A number a finding is about, by its name in the JSON.
struct FindingValue {
    std::string_view name;
    std::int64_t value = 0;
};

// Something the reader had to decide about a damaged file, at a file position:
// its kind, what it concerns (a field, a table or a string, as a JSON name;
// empty when the kind says it all), the numbers involved, and a sentence for
// people.
struct Finding {
    std::string_view kind;  // one of the names in findings.h
    std::int64_t position = 0;
    std::string detail;
    std::string_view subject;
    std::array<FindingValue, 4> values{};
    std::size_t valueCount = 0;
};

enum class Verdict { intact, damaged, notAModel };

// How many chunks and findings a report lists. A damaged file can hold
// millions of chunks (a tail of zeros walks as 12-byte chunks of id 0000),
// each with findings of its own; past this many, they are counted but no
// longer listed, so that the report, and the memory it takes, stay small.
inline constexpr std::size_t kMaxListed = 10'000;

// Everything the inspector knows about one file: what the converter's reader
// did with it, as observed, and the damage found by looking at the bytes.
struct Inspection {
    std::size_t fileSize = 0;
    FileHeader header;
    bool magicValid = false;
    std::size_t stringsEnd = 0;  // the read position after the three header strings
    std::vector<ChunkRecord> chunks;
    WalkEnd walkEnd = WalkEnd::endOfFile;
    std::int64_t endPosition = 0;       // where the walk would have read the next header
    std::unique_ptr<ModelStore> store;  // after the walk; null for a wrong magic
    // The first kMaxListed findings in order of position (among findings at
    // one position, in the order they were found), and how many there are.
    std::vector<Finding> findings;
    std::uint64_t findingCount = 0;

    Verdict verdict() const {
        if (!magicValid) {
            return Verdict::notAModel;
        }
        return findingCount == 0 ? Verdict::intact : Verdict::damaged;
    }
};

// The chunks a report lists: the first kMaxListed in walk order.
inline std::span<const ChunkRecord> listedChunks(const Inspection& inspection) {
    return std::span<const ChunkRecord>(inspection.chunks)
        .first(std::min(inspection.chunks.size(), kMaxListed));
}

// Reads `image` with the converter's reader, watching the walk, then looks
// for damage. The image must outlive nothing: the result keeps no pointer
// into it.
// `listedFindings` is how many findings are kept (at least 1); a report
// lists kMaxListed.
Inspection inspectImage(std::span<const std::uint8_t> image,
                        std::size_t listedFindings = kMaxListed);

// What handled a chunk, in a few words: "vertices", "discarded", "unknown".
std::string_view handlerName(const ChunkRecord& chunk);

// Why the walk ended, in a few words.
std::string_view walkEndName(WalkEnd end);

// Why the walk ended, as the JSON report and the findings name it:
// "end-of-file", "revisit", ...
std::string_view walkEndKey(WalkEnd end);

// The four characters of an id, most significant byte first, as raw bytes.
std::string chunkIdBytes(ChunkId id);

// The position of a chunk's next header as the walk computes it.
inline std::int64_t nextChunkPosition(const ChunkRecord& chunk) {
    return chunk.position + kChunkHeaderSize + chunk.header.size;
}

}  // namespace grelvin::inspector
