#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "inspector/inspection.h"
#include "reader/input_cursor.h"

namespace grelvin::inspector {

// The kinds of finding, as they appear in the report and in the JSON.
namespace kind {
inline constexpr std::string_view kWalkEndedEarly = "walk-ended-early";
inline constexpr std::string_view kChunkHeaderCut = "chunk-header-cut";
inline constexpr std::string_view kRevisit = "revisit";
inline constexpr std::string_view kReadBudgetSpent = "read-budget-spent";
inline constexpr std::string_view kChunkOutsideFile = "chunk-outside-file";
inline constexpr std::string_view kNegativeChunkSize = "negative-chunk-size";
inline constexpr std::string_view kChunksOverlap = "chunks-overlap";
inline constexpr std::string_view kReadPastChunkEnd = "read-past-chunk-end";
inline constexpr std::string_view kUnknownId = "unknown-id";
inline constexpr std::string_view kUntouchedBytes = "untouched-bytes";
inline constexpr std::string_view kRecordsNotDelivered = "records-not-delivered";
inline constexpr std::string_view kNegativeCount = "negative-count";
inline constexpr std::string_view kCountBeyondCapacity = "count-beyond-capacity";
inline constexpr std::string_view kNameTruncated = "name-truncated";
inline constexpr std::string_view kStringEndedByEof = "string-ended-by-eof";
inline constexpr std::string_view kRepeatedChunk = "repeated-chunk";
inline constexpr std::string_view kPartRangeOutsideFaces = "part-range-outside-faces";
inline constexpr std::string_view kMappingIndexOutsideVertices = "mapping-index-outside-vertices";
inline constexpr std::string_view kCollisionIndexOutsidePoints = "collision-index-outside-points";
}  // namespace kind

// Where a chunk's reads end by its own counts, as its decoder reported them:
// `end` is where the reads stop in this file (never past its end), `cut`
// tells that the end of the file came before the counts were met. A chunk
// no decoder read ends at its payload. `image` is the file the chunk is of.
struct ChunkExtent {
    std::uint64_t end = 0;
    bool cut = false;
};
ChunkExtent chunkExtent(std::span<const std::uint8_t> image, const ChunkRecord& chunk);

// Reads the header strings and walks the chunks with the converter's reader,
// `input` positioned right after a valid file header, into inspection.store,
// taking the walk and what the decoders report as they read. From those,
// the walk's extents and the store it fills inspection.findings: the first
// `listedFindings` (at least 1) by position, all of them counted in
// inspection.findingCount.
void walkAndExamine(InputCursor& input, Inspection& inspection,
                    std::size_t listedFindings = kMaxListed);

}  // namespace grelvin::inspector
