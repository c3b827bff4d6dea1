#include "inspector/inspection.h"

#include <algorithm>

#include "inspector/findings.h"

namespace grelvin::inspector {

namespace {

constexpr std::int64_t kFileHeaderSize = 16;

void recordChunk(void* context, const WalkedChunk& walked, const InputCursor& input) {
    auto& inspection = *static_cast<Inspection*>(context);
    ChunkRecord& chunk = inspection.chunks.emplace_back();
    chunk.position = walked.position;
    chunk.header = walked.header;
    chunk.handler = walked.handler;
    chunk.bytesRead = deliveredTotal(input) - walked.deliveredBefore;
    chunk.readEnd = std::min(readPosition(input), fileSize(input));
    chunk.lastReadCount = lastReadCount(input);
}

}  // namespace

Inspection inspectImage(std::span<const std::uint8_t> image, std::size_t listedFindings) {
    Inspection inspection;
    inspection.fileSize = image.size();
    InputCursor input = makeInputCursor(image);
    inspection.header = readFileHeader(input);
    inspection.magicValid = hasValidMagic(inspection.header);
    if (!inspection.magicValid) {
        inspection.stringsEnd = readPosition(input);
        return inspection;
    }
    inspection.store = std::make_unique<ModelStore>();
    ModelStore& store = *inspection.store;
    readHeaderStrings(input, store);
    inspection.stringsEnd = std::min(readPosition(input), fileSize(input));

    const WalkObserver observer{&inspection, recordChunk};
    inspection.walkEnd = walkChunks(input, inspection.header, store, findChunkHandler, &observer);
    inspection.endPosition = inspection.chunks.empty()
                                 ? kFileHeaderSize + firstChunkOffset(inspection.header)
                                 : nextChunkPosition(inspection.chunks.back());
    findDamage(image, inspection, listedFindings);
    return inspection;
}

std::string_view handlerName(ChunkHandler handler) {
    struct Named {
        ChunkHandler handler;
        std::string_view name;
    };
    static constexpr Named kNames[] = {
        {readArc0Chunk, "triangles and parts"},
        {readSmChunk, "vertices"},
        {readSkChunk, "texture group"},
        {readColoChunk, "collision mesh"},
        {readSmhpChunk, "hit boxes"},
        {readEdtrChunk, "discarded"},
        {readCherChunk, "discarded"},
        {readSmedChunk, "discarded"},
        {readMcChunk, "discarded"},
    };
    if (handler == nullptr) {
        return "unknown";
    }
    for (const Named& named : kNames) {
        if (named.handler == handler) {
            return named.name;
        }
    }
    return "other";
}

std::string_view walkEndName(WalkEnd end) {
    switch (end) {
        case WalkEnd::endOfFile:
            return "end of file";
        case WalkEnd::nothingDelivered:
            return "a read delivered nothing";
        case WalkEnd::headerCut:
            return "chunk header cut short";
        case WalkEnd::positionOutOfRange:
            return "next position out of range";
        case WalkEnd::revisit:
            return "position visited before";
        case WalkEnd::readBudget:
            return "read budget spent";
    }
    return "unknown";
}

std::string chunkIdBytes(ChunkId id) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((id >> (24U - 8U * i)) & 0xFFU);
    }
    return text;
}

}  // namespace grelvin::inspector
