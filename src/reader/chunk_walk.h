#pragma once

#include <cstdint>

#include "reader/chunk_table.h"

// The walk over the chunks of a binary model file, from the first chunk
// header to the end: each header read, its handler found in the chunk table
// and called, the next header sought by the chunk's size.
namespace grelvin {

// Why a chunk walk stopped.
enum class WalkEnd : std::uint8_t {
    endOfFile,           // the next chunk header would start at or past the end
    nothingDelivered,    // the last read of the strings or of a chunk delivered nothing
    headerCut,           // the end of the file cut a chunk header short
    positionOutOfRange,  // the next position lies below 0 or above 2^31 - 1
    revisit,             // the next position was visited before
    readBudget,          // the walk had delivered more bytes than its budget
};

// One chunk as the walk met it: `deliveredBefore` is the cursor's
// deliveredTotal right after the header, before the handler ran.
struct WalkedChunk {
    std::int64_t position = 0;
    ChunkHeader header;
    ChunkHandler handler = nullptr;
    std::uint64_t deliveredBefore = 0;
};

// Watches a walk for tools that report on a file; the converter passes none.
// `chunkWalked` is called after each chunk whose header was read whole, once
// its handler (if any) has run, with the cursor as the handler left it. The
// decoders report to `decoders`, when given, as they read.
struct WalkObserver {
    void* context = nullptr;
    void (*chunkWalked)(void* context, const WalkedChunk& chunk,
                        const InputCursor& input) = nullptr;
    const DecodeObserver* decoders = nullptr;
};

// The pieces of readModel, for callers that watch the walk.
using ChunkLookup = ChunkHandler (*)(ChunkId id);
void readHeaderStrings(InputCursor& input, ModelStore& store,
                       const DecodeObserver* observer = nullptr);
WalkEnd walkChunks(InputCursor& input, const FileHeader& fileHeader, ModelStore& store,
                   ChunkLookup lookup, const WalkObserver* observer = nullptr);

}  // namespace grelvin
