#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/model_file_builder.h"

// Payloads of the mesh chunks: ARC0 (triangles and parts) and the vertex
// chunks SM01 to SM05 and SMRT. Tests, generators and tools encode these
// layouts here and nowhere else.
namespace grelvin::testing {

// ---------------------------------------------------------------------------
// ARC0: ten unused words, the head (ten words, five of them counts and five
// unused), the three skipped arrays, the triangle corners and the part records.

// The counts of an ARC0 head (payload offsets 40 to 79).
struct Arc0Counts {
    std::int32_t firstSkipped = 0;  // 64-byte records
    std::int32_t triangleIndexCount = 0;
    std::int32_t partCount = 0;
    std::int32_t thirdSkipped = 0;   // 2-byte values
    std::int32_t secondSkipped = 0;  // 16-byte records
};

// The words of the first 80 bytes that no decoder reads.
struct Arc0Unused {
    std::array<std::uint32_t, 10> leading{};  // offsets 0 to 39
    std::uint32_t head = 0;                   // the five unused words among the counts
};

// Every unused word 0xEEEEEEEE, so that a decoder that takes one for a count
// shows it; the tests' default.
inline constexpr Arc0Unused kMarkedArc0Unused = {
    {0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU,
     0xEEEEEEEEU, 0xEEEEEEEEU, 0xEEEEEEEEU},
    0xEEEEEEEEU};

// The 80 bytes in front of the variable tail.
Bytes arc0Head(const Arc0Counts& counts, const Arc0Unused& unused = kMarkedArc0Unused);

using Triangle = std::array<std::int16_t, 3>;

Bytes triangleRecords(const std::vector<Triangle>& triangles);

// The corners of the triangles one after another.
std::vector<std::int16_t> cornersOf(const std::vector<Triangle>& triangles);

// A part record. `nameLength` is the length byte; when it is negative the
// length of `name` is used. The name bytes are written as given, so a length
// byte may disagree with them.
struct PartRecord {
    std::string name{};
    std::int32_t firstIndex = 0;
    std::int32_t indexCount = 0;
    std::array<std::int32_t, 3> unused{};
    std::int32_t trailing = 0;
    int nameLength = -1;
};

Bytes partRecord(const PartRecord& part);

// A whole ARC0 payload. The skipped arrays are written as zeros, as many
// records as their counts say (none for a count below 1); the corner and part
// counts are the lists' lengths unless overridden, and an override may
// promise more or fewer than follow.
struct Arc0Content {
    Arc0Unused unused = kMarkedArc0Unused;
    std::int32_t firstSkipped = 0;
    std::int32_t secondSkipped = 0;
    std::int32_t thirdSkipped = 0;
    std::vector<std::int16_t> corners{};
    std::vector<PartRecord> parts{};
    std::optional<std::int32_t> triangleIndexCount{};
    std::optional<std::int32_t> partCount{};
};
Bytes arc0Payload(const Arc0Content& content);

// An ARC0 payload without skipped arrays, with marked unused words.
Bytes arc0Payload(const std::vector<Triangle>& triangles, const std::vector<PartRecord>& parts);

// ---------------------------------------------------------------------------
// Vertex chunks: an unused 16-bit value, N, N records of 32 bytes, K, K / 3
// index records of 6 bytes and three trailing 6-byte records.

using SpareBytes = std::array<std::uint8_t, 12>;

// Twelve spare bytes all `fill`, or three little-endian words.
SpareBytes spareFill(std::uint8_t fill);
SpareBytes spareWords(std::uint32_t first, std::uint32_t second, std::uint32_t third);

struct VertexRecord {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    float u = 0.0F;
    float v = 0.0F;
    SpareBytes spare{};  // between z and u; nothing reads them
};

// The 32-byte vertex record.
Bytes vertexRecord(const VertexRecord& vertex);

using IndexRecord = std::array<std::uint16_t, 3>;

// A whole vertex chunk payload. The chunk holds K / 3 index records: those in
// `indexRecords` first, zeros for the rest. The trailing records are zeros.
// N is the number of vertices unless `vertexCount` overrides it; an override
// may promise more or fewer records than follow.
struct VertexChunkContent {
    std::uint16_t unused = 0;
    std::vector<VertexRecord> vertices{};
    std::uint16_t meshIndexCount = 0;
    std::vector<IndexRecord> indexRecords{};
    std::optional<std::uint16_t> vertexCount{};
};
Bytes vertexPayload(const VertexChunkContent& content);

// A vertex chunk payload with the unused value 0xBEEF, every spare byte 0x5A
// and zero index records.
Bytes vertexPayload(const std::vector<VertexRecord>& vertices, std::uint16_t meshIndexCount);

}  // namespace grelvin::testing
