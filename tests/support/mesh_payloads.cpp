/*
 * Builds ARC0 mesh payloads and vertex-chunk payloads. arc0Payload takes its counts from
 * Arc0Content, defaulting each to its list's length. It writes the head through arc0Head, then the
 * zero-filled skipped areas, the corner indices and the part records. vertexPayload writes the
 * counts, the vertex records, the index count and the given index records, then zero-fills the
 * absent records and 18 trailing bytes. The overloads that take plain lists fill in the remaining
 * fields before calling the full forms.
 */
#include "support/mesh_payloads.h"

#include <algorithm>
#include <cassert>

namespace grelvin::testing {

// The leading words come first, then the five counts interleaved with copies of `unused.head` at
// fixed positions; moving any write shifts every field after it.
Bytes arc0Head(const Arc0Counts& counts, const Arc0Unused& unused) {
    Bytes head;
    for (const std::uint32_t word : unused.leading) {
        head.u32(word);
    }
    head.i32(counts.firstSkipped)
        .i32(counts.triangleIndexCount)
        .u32(unused.head)
        .i32(counts.partCount)
        .i32(counts.thirdSkipped)
        .u32(unused.head)
        .i32(counts.secondSkipped)
        .u32(unused.head)
        .u32(unused.head)
        .u32(unused.head);
    return head;
}

// Each triangle becomes three 16-bit indices, 6 bytes in all.
Bytes triangleRecords(const std::vector<Triangle>& triangles) {
    Bytes records;
    for (const Triangle& triangle : triangles) {
        records.i16(triangle[0]).i16(triangle[1]).i16(triangle[2]);
    }
    return records;
}

std::vector<std::int16_t> cornersOf(const std::vector<Triangle>& triangles) {
    std::vector<std::int16_t> corners;
    corners.reserve(3 * triangles.size());
    for (const Triangle& triangle : triangles) {
        corners.insert(corners.end(), triangle.begin(), triangle.end());
    }
    return corners;
}

Bytes partRecord(const PartRecord& part) {
    Bytes record;
    // A negative nameLength means the name's real length is used; any other value is written as
    // is, even if it differs from the name. The length is truncated to 8 bits, so 300 is written
    // as 44.
    const int length = part.nameLength < 0 ? static_cast<int>(part.name.size()) : part.nameLength;
    record.u8(static_cast<std::uint8_t>(length)).raw(part.name);
    record.i32(part.unused[0]).i32(part.unused[1]).i32(part.unused[2]);
    record.i32(part.firstIndex).i32(part.indexCount).i32(part.trailing);
    return record;
}

namespace {
// Counts of zero or below give no records, so negative counts add no bytes.
std::size_t recordsOf(std::int32_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}
}  // namespace

Bytes arc0Payload(const Arc0Content& content) {
    const Arc0Counts counts = {
        .firstSkipped = content.firstSkipped,
        .triangleIndexCount =
            content.triangleIndexCount.value_or(static_cast<std::int32_t>(content.corners.size())),
        .partCount = content.partCount.value_or(static_cast<std::int32_t>(content.parts.size())),
        .thirdSkipped = content.thirdSkipped,
        .secondSkipped = content.secondSkipped};
    Bytes payload = arc0Head(counts, content.unused);
    // The 40 bytes per part are only a reservation estimate; the real part size depends on the
    // name length.
    payload.data.reserve(payload.size() + 2 * content.corners.size() + 40 * content.parts.size());
    // The skipped records are 64, 16 and 2 bytes each; for example, counts of 1, 2 and 3 give 64 +
    // 32 + 6 = 102 zero bytes before the corners.
    payload.zeros(64 * recordsOf(content.firstSkipped) + 16 * recordsOf(content.secondSkipped) +
                  2 * recordsOf(content.thirdSkipped));
    for (const std::int16_t corner : content.corners) {
        payload.i16(corner);
    }
    for (const PartRecord& part : content.parts) {
        payload.append(partRecord(part));
    }
    return payload;
}

Bytes arc0Payload(const std::vector<Triangle>& triangles, const std::vector<PartRecord>& parts) {
    return arc0Payload(Arc0Content{.corners = cornersOf(triangles), .parts = parts});
}

SpareBytes spareFill(std::uint8_t fill) {
    SpareBytes spare{};
    spare.fill(fill);
    return spare;
}

// The first 12 bytes of `spare` hold the three words as Bytes writes them, and the rest stays
// zero.
SpareBytes spareWords(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    Bytes words;
    words.u32(first).u32(second).u32(third);
    SpareBytes spare{};
    std::copy(words.data.begin(), words.data.end(), spare.begin());
    return spare;
}

// The field order is x, y and z, then the spare bytes, then u and v.
Bytes vertexRecord(const VertexRecord& vertex) {
    Bytes record;
    record.f32(vertex.x).f32(vertex.y).f32(vertex.z);
    for (const std::uint8_t byte : vertex.spare) {
        record.u8(byte);
    }
    record.f32(vertex.u).f32(vertex.v);
    return record;
}

Bytes vertexPayload(const VertexChunkContent& content) {
    // The record count is the index count divided by 3, rounded down (7 gives 2), and no more than
    // that many records may be supplied.
    const std::size_t indexRecords = content.meshIndexCount / 3U;
    assert(content.indexRecords.size() <= indexRecords);
    Bytes payload;
    payload.data.reserve(32 * content.vertices.size() + 6 * indexRecords + 24);
    // The vertex count defaults to the number of vertices, truncated to 16 bits.
    payload.u16(content.unused)
        .u16(content.vertexCount.value_or(static_cast<std::uint16_t>(content.vertices.size())));
    for (const VertexRecord& vertex : content.vertices) {
        payload.append(vertexRecord(vertex));
    }
    payload.u16(content.meshIndexCount);
    for (const IndexRecord& record : content.indexRecords) {
        payload.u16(record[0]).u16(record[1]).u16(record[2]);
    }
    // For example, an index count of 9 with one record supplied gives 2 × 6 + 18 = 30 zero bytes.
    payload.zeros(6 * (indexRecords - content.indexRecords.size()) + 18);
    return payload;
}

// Sets the unused word to 0xBEEF, fills every vertex's spare bytes with 0x5A and takes the vertex
// count from the list.
Bytes vertexPayload(const std::vector<VertexRecord>& vertices, std::uint16_t meshIndexCount) {
    VertexChunkContent content{
        .unused = 0xBEEF, .vertices = vertices, .meshIndexCount = meshIndexCount};
    for (VertexRecord& vertex : content.vertices) {
        vertex.spare = spareFill(0x5A);
    }
    return vertexPayload(content);
}

}  // namespace grelvin::testing
