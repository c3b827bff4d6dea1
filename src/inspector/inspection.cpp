/*
 * Turns a file image into an Inspection and names its parts for the reports. inspectImage reads
 * the file header through a cursor over the image. When the magic is wrong it stops there.
 * Otherwise it creates the store and passes the same cursor to walkAndExamine, which fills the
 * chunks, the walk end and the findings.
 */
#include "inspector/inspection.h"

#include <algorithm>

#include "inspector/findings.h"

namespace grelvin::inspector {

Inspection inspectImage(std::span<const std::uint8_t> image, std::size_t listedFindings) {
    Inspection inspection;
    inspection.fileSize = image.size();
    InputCursor input = makeInputCursor(image);
    inspection.header = readFileHeader(input);
    inspection.magicValid = hasValidMagic(inspection.header);
    if (!inspection.magicValid) {
        // With a wrong magic no store is made and no chunk is walked; stringsEnd records where the
        // header read left the cursor.
        inspection.stringsEnd = readPosition(input);
        return inspection;
    }
    inspection.store = std::make_unique<ModelStore>();
    // The cursor is still just past the file header here, which walkAndExamine requires.
    walkAndExamine(input, inspection, listedFindings);
    return inspection;
}

std::string_view handlerName(const ChunkRecord& chunk) {
    if (!chunk.decoded) {
        // A chunk whose decoder reported nothing is "unknown" when the chunk table had no handler
        // for its id, and "other" when one ran without a report.
        return chunk.handler == nullptr ? "unknown" : "other";
    }
    switch (chunk.decoder) {
        case ChunkKind::trianglesAndParts:
            return "triangles and parts";
        case ChunkKind::vertices:
            return "vertices";
        case ChunkKind::textureGroup:
            return "texture group";
        case ChunkKind::collisionMesh:
            return "collision mesh";
        case ChunkKind::hitBoxes:
            return "hit boxes";
        case ChunkKind::discardedWords:
        case ChunkKind::discardedValue:
        case ChunkKind::discardedRecords:
            return "discarded";
    }
    // Reached only for a ChunkKind value outside the cases above.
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

std::string_view walkEndKey(WalkEnd end) {
    switch (end) {
        case WalkEnd::endOfFile:
            return "end-of-file";
        case WalkEnd::nothingDelivered:
            return "nothing-delivered";
        case WalkEnd::headerCut:
            return "header-cut";
        case WalkEnd::positionOutOfRange:
            return "position-out-of-range";
        case WalkEnd::revisit:
            return "revisit";
        case WalkEnd::readBudget:
            return "read-budget";
    }
    return "end-of-file";
}

std::string chunkIdBytes(ChunkId id) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        // Byte i takes bits 31-8i down to 24-8i, so id 0x01020304 gives the bytes 01 02 03 04 in
        // that order.
        text[i] = static_cast<char>((id >> (24U - 8U * i)) & 0xFFU);
    }
    return text;
}

}  // namespace grelvin::inspector
