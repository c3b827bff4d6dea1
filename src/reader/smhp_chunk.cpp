// SMHP: the hit boxes, each a twelve-float matrix and a name.
#include <cstdint>

#include "reader/chunk_decoders.h"
#include "reader/wide_string.h"

namespace grelvin {

// The matrix lies in the file as in the record: twelve floats, copied in one
// read.
static_assert(sizeof(HitBox::matrix) == 48);

// Payload: an unsigned 16-bit count H, then H entries of a matrix followed by
// a string of 16-bit units. The count is stored as read; entries stop at the
// end of the file, where every further read would deliver nothing.
void readSmhpChunk(InputCursor& input, const ChunkHeader& /*header*/, ModelStore& store,
                   const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    const std::uint16_t count = readUint16(input);
    store.hitBoxCount = count;
    std::size_t begun = 0;
    std::uint64_t end = payload + 2;  // where the last entry's reads end, when observed
    for (; begun < count; ++begun) {
        if (atEnd(input)) {
            skipRecords(input, sizeof(HitBox::matrix), 1);  // the next matrix read: nothing
            break;
        }
        const std::uint64_t entry = readPosition(input);
        HitBox& hitBox = store.hitBoxes.slot(begun);
        readRecord(input, hitBox.matrix);
        const StringEnd ended = readWideString(input, hitBox.name);
        if (observer != nullptr) {
            // A matrix cut short leaves the name no byte: it lies past the end.
            const std::uint64_t name = entry + sizeof(HitBox::matrix);
            end = ended == StringEnd::nothingDelivered ? name : readPosition(input);
            observer->string(observer->context,
                             {StringField::hitBoxName, static_cast<std::uint32_t>(begun), name, end,
                              hitBox.name.size(), hitBox.name.size(), ended});
        }
    }
    if (observer != nullptr) {
        const std::uint64_t size = fileSize(input);
        observer->records(observer->context, {RecordsKind::hitBoxes, payload, count, count,
                                              payload + 2, 0, begun, kHitBoxCapacity});
        observer->chunk(observer->context, {ChunkKind::hitBoxes, end, end > size || begun < count});
    }
}

}  // namespace grelvin
