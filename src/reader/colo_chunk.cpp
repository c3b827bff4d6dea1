// COLO: the collision mesh, a list of points and a list of triangles.
#include <cstdint>

#include "reader/chunk_decoders.h"

namespace grelvin {

// Point and face records lie in the file exactly as in their table slots, so
// each is copied in one read.
static_assert(sizeof(CollisionPoint) == 12 && sizeof(CollisionFace) == 6);

namespace {

// Reads `count` records into the table from index 0 upward. Once the end of
// the file is reached every further read would deliver nothing: the loop stops
// there with lastReadCount at 0, so a count in the file cannot grow the table
// beyond what the file holds.
template <typename Record>
void readRecords(InputCursor& input, Table<Record>& table, std::int32_t count) {
    reserveRecords(table, recordsRemaining(input, sizeof(Record)), count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (atEnd(input)) {
            skipRecords(input, sizeof(Record), count - i);
            return;
        }
        readRecord(input, table.slot(static_cast<std::size_t>(i)));
    }
}

}  // namespace

// Payload: 4 unused bytes, a signed count P, P points of 12 bytes, a signed
// count F, F faces of 6 bytes. Counts are stored as read, negative included.
void readColoChunk(InputCursor& input, const ChunkHeader& /*header*/, ModelStore& store,
                   const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    skipRecords(input, 4, 1);
    store.collisionPointCount = readInt32(input);
    readRecords(input, store.collisionPoints, store.collisionPointCount);
    store.collisionFaceCount = readInt32(input);
    readRecords(input, store.collisionFaces, store.collisionFaceCount);
    if (observer != nullptr) {
        // Where each field lies by the counts, whether or not the file holds it.
        const std::uint64_t size = fileSize(input);
        const std::uint64_t points = payload + 8;
        const std::uint64_t faceCountAt =
            points + recordBytes(sizeof(CollisionPoint), store.collisionPointCount);
        const std::uint64_t faces = faceCountAt + 4;
        const std::uint64_t end =
            faces + recordBytes(sizeof(CollisionFace), store.collisionFaceCount);
        observer->records(
            observer->context,
            {RecordsKind::collisionPoints, payload + 4, store.collisionPointCount,
             store.collisionPointCount, points, sizeof(CollisionPoint),
             recordsBegun(size, points, sizeof(CollisionPoint), store.collisionPointCount),
             kCollisionPointCapacity});
        observer->records(
            observer->context,
            {RecordsKind::collisionFaces, faceCountAt, store.collisionFaceCount,
             store.collisionFaceCount, faces, sizeof(CollisionFace),
             recordsBegun(size, faces, sizeof(CollisionFace), store.collisionFaceCount),
             kCollisionFaceCapacity});
        observer->chunk(observer->context, {ChunkKind::collisionMesh, end, end > size});
    }
}

}  // namespace grelvin
