#include "reader/chunk_walk.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "reader/model_reader.h"
#include "reader/wide_string.h"

namespace grelvin {

namespace {

constexpr std::uint64_t kNoStepLimit = std::numeric_limits<std::uint64_t>::max();

// Decoders read past their payload when their counts say so, so chunks can
// overlap and a hostile file could have every chunk re-read the rest of the
// file. A well-formed file is read about once; past this many bytes delivered
// the walk stops, which keeps the time of a walk proportional to the file.
std::uint64_t readBudget(std::uint64_t fileSize) {
    return 8U * fileSize + (std::uint64_t{1} << 20U);
}

// The position of the chunk after the one at `position`, from its header
// alone, or -1 where the walk cannot go on: a header cut short by the end of
// the file, or a next position outside 0 to 2^31 - 1.
std::int64_t nextChunkPosition(InputCursor& input, std::int64_t position) {
    if (position < 0 || position > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::uint64_t>(position) >= fileSize(input)) {
        return -1;
    }
    std::array<std::int32_t, 3> words{};
    if (peekBytes(input, static_cast<std::uint64_t>(position), &words, sizeof words) <
        sizeof words) {
        return -1;
    }
    const std::int64_t next = position + kChunkHeaderSize + words[2];
    return next >= 0 && next <= std::numeric_limits<std::int32_t>::max() ? next : -1;
}

// The next position depends on the chunk header there alone, so once the walk
// comes back to a position it would go round the same loop forever. The walk
// stops at the first position it has visited before; that is the step count
// of the loop's start plus its length, which Brent's cycle detection finds by
// looking ahead at the chunk headers only, in time proportional to the steps
// and in constant memory, however many chunks the file holds. The walk needs
// it only once it has turned back, which a well-formed file never does.
std::uint64_t stepsBeforeRepeat(InputCursor& input, std::int64_t first) {
    // Find the loop's length: a tortoise that jumps to the hare at every
    // power of two until the hare meets it.
    std::uint64_t power = 1;
    std::uint64_t length = 1;
    std::int64_t tortoise = first;
    std::int64_t hare = nextChunkPosition(input, first);
    while (hare != tortoise) {
        if (hare < 0) {
            return kNoStepLimit;
        }
        if (power == length) {
            tortoise = hare;
            power *= 2;
            length = 0;
        }
        hare = nextChunkPosition(input, hare);
        ++length;
    }
    // Find its start: two walkers `length` steps apart meet there.
    std::uint64_t start = 0;
    tortoise = first;
    hare = first;
    for (std::uint64_t i = 0; i < length; ++i) {
        hare = nextChunkPosition(input, hare);
    }
    while (tortoise != hare) {
        tortoise = nextChunkPosition(input, tortoise);
        hare = nextChunkPosition(input, hare);
        ++start;
    }
    return start + length;
}

}  // namespace

void readHeaderStrings(InputCursor& input, ModelStore& store, const DecodeObserver* observer) {
    const std::pair<StringField, std::string*> strings[] = {
        {StringField::objectName, &store.objectName},
        {StringField::infoString, &store.infoString},
        {StringField::authorName, &store.authorName}};
    for (const auto& [field, text] : strings) {
        const std::uint64_t start = readPosition(input);
        const StringEnd ended = readWideString(input, *text);
        if (observer != nullptr) {
            observer->string(observer->context, {field, 0, start, readPosition(input), text->size(),
                                                 text->size(), ended});
        }
    }
}

// Visits chunk after chunk. The walk ends at the first of: a read that ends a
// chunk (or the header strings) delivering nothing; a chunk header cut short by
// the end of the file; a next position outside 0 to 2^31 - 1; a position the
// walk has already visited, which would repeat forever; the read budget.
WalkEnd walkChunks(InputCursor& input, const FileHeader& fileHeader, ModelStore& store,
                   ChunkLookup lookup, const WalkObserver* observer) {
    const std::int64_t first = kFileHeaderSize + firstChunkOffset(fileHeader);
    std::int64_t position = first;
    std::int64_t previous = -1;
    std::uint64_t steps = 0;
    std::uint64_t stepLimit = kNoStepLimit;
    bool turnedBack = false;
    const std::uint64_t budget = readBudget(fileSize(input));
    const DecodeObserver* const decoders = observer != nullptr ? observer->decoders : nullptr;
    while (lastReadCount(input) != 0) {
        if (position < 0 || position > std::numeric_limits<std::int32_t>::max()) {
            return WalkEnd::positionOutOfRange;
        }
        if (position <= previous && !turnedBack) {
            turnedBack = true;
            stepLimit = stepsBeforeRepeat(input, first);
        }
        if (static_cast<std::uint64_t>(position) >= fileSize(input)) {
            return WalkEnd::endOfFile;  // a header read at or past the end delivers nothing
        }
        if (deliveredTotal(input) > budget) {
            return WalkEnd::readBudget;
        }
        if (steps >= stepLimit) {
            return WalkEnd::revisit;
        }
        seekTo(input, static_cast<std::int32_t>(position));

        std::array<std::int32_t, 3> words{};  // the id, a reserved word, the size
        if (readRecord(input, words) < sizeof words) {
            return WalkEnd::headerCut;
        }
        const ChunkHeader header{static_cast<ChunkId>(words[0]), words[2]};
        const ChunkHandler handler = lookup(header.id);
        const std::uint64_t deliveredBefore = deliveredTotal(input);
        if (handler != nullptr) {
            handler(input, header, store, decoders);
        }
        if (observer != nullptr) {
            observer->chunkWalked(observer->context, {position, header, handler, deliveredBefore},
                                  input);
        }
        previous = position;
        position += kChunkHeaderSize + header.size;
        ++steps;
    }
    return WalkEnd::nothingDelivered;
}

void readModel(InputCursor& input, const FileHeader& header, ModelStore& store) {
    readHeaderStrings(input, store);
    walkChunks(input, header, store, findChunkHandler);
}

}  // namespace grelvin
