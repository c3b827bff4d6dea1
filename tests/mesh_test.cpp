// The mesh: ARC0 and vertex chunks into the store, and the POINTS, PARTS and
// PART_MAPPINGS sections out of it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/convert_model.h"
#include "reader/chunk_decoders.h"
#include "support/conversion_checks.h"
#include "support/expected_text.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "writer/section_writers.h"

namespace grelvin {
namespace {

using testing::Arc0Counts;
using testing::arc0Head;
using testing::arc0Payload;
using testing::Bytes;
using testing::chunk;
using testing::convertToText;
using testing::modelFile;
using testing::PartRecord;
using testing::partRecord;
using testing::readStore;
using testing::sectionLines;
using testing::Triangle;
using testing::triangleRecords;
using testing::truncated;
using testing::vertexPayload;
using testing::VertexRecord;
using testing::vertexRecord;

// Runs one decoder over a payload that ends the file; returns the cursor as
// the decoder left it.
InputCursor decodePayload(ChunkHandler handler, const Bytes& payload, ModelStore& store) {
    // The cursor spans only the payload, with a default header and no further argument, so the
    // payload's end is the end of the input. The cursor is returned so tests can read its position
    // and the size of its last read.
    InputCursor input =
        makeInputCursor(std::span<const std::uint8_t>(payload.data.data(), payload.data.size()));
    handler(input, ChunkHeader{}, store, nullptr);
    return input;
}

// A model file with empty name strings, for cases that care only about the chunks.
Bytes fileOf(const std::vector<Bytes>& chunks) {
    return modelFile("", "", "", chunks);
}

// Narrows the stored 32-bit corners back to 16 bits so they compare with the Triangle records the
// payloads were built from.
Triangle faceAt(const ModelStore& store, std::size_t index) {
    const auto& indices = store.faces.at(index).indices;
    return {static_cast<std::int16_t>(indices[0]), static_cast<std::int16_t>(indices[1]),
            static_cast<std::int16_t>(indices[2])};
}

// Renders the POINTS, PARTS and PART_MAPPINGS sections of a store, without the rest of the text.
std::string geometryOf(const ModelStore& store) {
    return testing::writtenText(store, writeGeometrySections);
}

// ---------------------------------------------------------------------------
// ARC0

TEST(Arc0Chunk, StoresTrianglesWidenedWithSignAndPartsAsRead) {
    // Fields in order are name, firstIndex 3, indexCount 6, the three unused values and the
    // trailing value, each checked below.
    PartRecord hull{"hull", 3, 6, {-1, 2, 3}, 77};
    // Six corners make two triangles and are followed by a single part.
    Bytes payload = arc0Head(Arc0Counts{.triangleIndexCount = 6, .partCount = 1});
    payload.append(triangleRecords({{0, 1, 2}, {-1, 32767, -32768}}));
    payload.append(partRecord(hull));

    auto store = std::make_unique<ModelStore>();
    decodePayload(readArc0Chunk, payload, *store);
    EXPECT_EQ(faceAt(*store, 0), (Triangle{0, 1, 2}));
    // Corners -1, 32767 and -32768 come through with their sign when widened to 32 bits.
    EXPECT_EQ(store->faces.at(1).indices, (std::array<std::int32_t, 3>{-1, 32767, -32768}));
    EXPECT_EQ(store->partCount, 1);
    const Part& part = store->parts[0];
    // The name bytes are copied as they are; the byte after them is still the zero of a fresh
    // store.
    EXPECT_EQ(std::memcmp(part.name.data(), "hull", 4), 0);
    EXPECT_EQ(part.name[4], 0);
    EXPECT_EQ(part.unused, (std::array<std::int32_t, 3>{-1, 2, 3}));
    EXPECT_EQ(part.firstIndex, 3);
    EXPECT_EQ(part.indexCount, 6);
    EXPECT_EQ(part.trailing, 77);
}

// Where each piece of the tail starts, and the count of the last read that
// the chunk walk tests afterwards.
TEST(Arc0Chunk, PiecesFollowEachOtherAndTheLastReadCountIsTheLastPiecePresent) {
    struct Case {
        const char* what;
        Arc0Counts counts;
        Bytes tail;
        std::vector<Triangle> faces;           // expected faces 0 upward
        std::vector<std::int32_t> partFirsts;  // expected firstIndex of parts 0 upward
        std::uint32_t lastReadCount;
        std::size_t unread = 0;  // bytes at the end of the tail that are not read
    };
    const PartRecord part{"p", 30, 3};
    // The tail sizes show the layout. The three skipped arrays, in the order first, second, third,
    // have 64-, 16- and 2-byte elements: 2×64 + 16 + 3×2 bytes. Triangles follow at 6 bytes each,
    // then 26-byte part records. The last read is one element, so it is 16 after the second array,
    // 2 after the third, 6 after a triangle and 4 for a part's trailing value. Seven corners make
    // two faces, and the part starts right after them.
    const std::vector<Case> cases = {
        {"head alone", Arc0Counts{}, Bytes(), {}, {}, 40},
        {"all three skipped arrays, then a triangle and a part",
         Arc0Counts{.firstSkipped = 2,
                    .triangleIndexCount = 3,
                    .partCount = 1,
                    .thirdSkipped = 3,
                    .secondSkipped = 1},
         Bytes()
             .raw(std::string(128, '\xAA'))
             .raw(std::string(16, '\xBB'))
             .raw(std::string(6, '\xCC'))
             .append(triangleRecords({{1, 2, 3}}))
             .append(partRecord(part)),
         {{1, 2, 3}},
         {30},
         4},
        {"skipped arrays with negative counts are absent",
         Arc0Counts{
             .firstSkipped = -1, .triangleIndexCount = 3, .thirdSkipped = -2, .secondSkipped = -5},
         triangleRecords({{4, 5, 6}}),
         {{4, 5, 6}},
         {},
         6},
        {"the second skipped array ends the chunk",
         Arc0Counts{.secondSkipped = 2},
         Bytes().zeros(32),
         {},
         {},
         16},
        {"the third skipped array comes after the second",
         Arc0Counts{.firstSkipped = 1, .thirdSkipped = 1, .secondSkipped = 1},
         Bytes().zeros(82),
         {},
         {},
         2},
        {"seven corners: two faces, the part on the seventh corner's bytes",
         Arc0Counts{.triangleIndexCount = 7, .partCount = 1},
         triangleRecords({{1, 1, 1}, {2, 2, 2}}).append(partRecord(part)),
         {{1, 1, 1}, {2, 2, 2}},
         {30},
         4},
        {"two corners: no face",
         Arc0Counts{.triangleIndexCount = 2, .partCount = 1},
         partRecord(part),
         {},
         {30},
         4},
        {"negative corner count: no face",
         Arc0Counts{.triangleIndexCount = -3, .partCount = 1},
         partRecord(part),
         {},
         {30},
         4},
        {"part count 0 reads no part",
         Arc0Counts{.triangleIndexCount = 3},
         triangleRecords({{7, 8, 9}}).append(partRecord(part)),
         {{7, 8, 9}},
         {},
         6,
         26},
        {"negative part count reads no part",
         Arc0Counts{.partCount = -4, .thirdSkipped = 1},
         Bytes().zeros(2).append(partRecord(part)),
         {},
         {},
         2,
         26},
        {"two parts",
         Arc0Counts{.partCount = 2},
         partRecord(part).append(partRecord({"second", 60, 3})),
         {},
         {30, 60},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes payload = arc0Head(c.counts);
        payload.append(c.tail);
        auto store = std::make_unique<ModelStore>();
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        // This count is what the chunk walk tests once the decoder returns.
        EXPECT_EQ(lastReadCount(input), c.lastReadCount);
        // With part count 0 or below, the 26 bytes of the appended part stay unread.
        EXPECT_EQ(readPosition(input), payload.size() - c.unread);
        EXPECT_EQ(store->faces.records.size(), c.faces.size());
        for (std::size_t i = 0; i < c.faces.size(); ++i) {
            EXPECT_EQ(faceAt(*store, i), c.faces[i]) << "face " << i;
        }
        // partCount keeps the value from the file, negative ones included.
        EXPECT_EQ(store->partCount, c.counts.partCount);
        for (std::size_t p = 0; p < c.partFirsts.size(); ++p) {
            EXPECT_EQ(store->parts[p].firstIndex, c.partFirsts[p]) << "part " << p;
            EXPECT_EQ(store->parts[p].indexCount, 3) << "part " << p;
        }
        // The slot after the last expected part keeps a fresh store's firstIndex of 0, so no extra
        // part was written.
        EXPECT_EQ(store->parts[c.partFirsts.size()].firstIndex, 0);
    }
}

// Lengths of 128 and above behave as large counts rather than negative ones: all their bytes are
// consumed, and the position reaches the payload's end.
TEST(Arc0Chunk, NameLengthByteIsUnsignedAndOnlyTheFirst64NameBytesAreKept) {
    for (const int length : {0, 1, 63, 64, 65, 100, 127, 128, 200, 255}) {
        SCOPED_TRACE(length);
        std::string name;
        for (int i = 0; i < length; ++i) {
            name.push_back(static_cast<char>('A' + i % 26));
        }
        Bytes payload = arc0Head(Arc0Counts{.partCount = 1});
        payload.append(partRecord({name, 12, 15, {4, 5, 6}, 7}));

        auto store = std::make_unique<ModelStore>();
        // The '#' fill shows that name bytes past the given length are left untouched, with no
        // terminator written.
        store->parts[0].name.fill('#');
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        EXPECT_EQ(readPosition(input), payload.size());
        const Part& part = store->parts[0];
        for (std::size_t i = 0; i < part.name.size(); ++i) {
            const char expected = i < name.size() ? name[i] : '#';
            ASSERT_EQ(static_cast<char>(part.name[i]), expected) << "name byte " << i;
        }
        EXPECT_EQ(part.unused, (std::array<std::int32_t, 3>{4, 5, 6}));
        EXPECT_EQ(part.firstIndex, 12);
        EXPECT_EQ(part.indexCount, 15);
        EXPECT_EQ(part.trailing, 7);
    }
}

// The second chunk, with one triangle and one part, rewrites only face 0 and part 0, and partCount
// becomes 1. Faces 1 and 2 and part 1 stay. "ab" covers the first two bytes of "firstname",
// leaving "abrstname".
TEST(Arc0Chunk, LaterChunksOverwriteFromIndexZeroAndLeaveTheRest) {
    const Bytes file = fileOf({
        chunk("ARC0", arc0Payload({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
                                  {{"firstname", 0, 9}, {"other", 3, 3}})),
        chunk("ARC0", arc0Payload({{9, 9, 9}}, {{"ab", 6, 3}})),
    });
    auto store = readStore(file);
    EXPECT_EQ(faceAt(*store, 0), (Triangle{9, 9, 9}));
    EXPECT_EQ(faceAt(*store, 1), (Triangle{2, 2, 2}));
    EXPECT_EQ(faceAt(*store, 2), (Triangle{3, 3, 3}));
    EXPECT_EQ(store->partCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store->parts[0].name.data()), 10),
              std::string("abrstname\0", 10));
    EXPECT_EQ(store->parts[0].firstIndex, 6);
    EXPECT_EQ(store->parts[1].firstIndex, 3);
}

// Values cut short by the end of the file: what was delivered replaces the
// matching bytes, the rest keeps what it held.
TEST(Arc0Chunk, RecordsCutShortByTheEndOfTheFileKeepWhatWasNotDelivered) {
    // Known values in face 0 and part 0 show exactly which bytes a cut-short read replaced.
    auto heldStore = [] {
        auto store = std::make_unique<ModelStore>();
        store->faces.slot(0).indices = {0x1111, -1, 0x3333};
        store->parts[0] = {.unused = {7, 8, 9},
                           .firstIndex = 0x11223344,
                           .indexCount = 0x55667788,
                           .trailing = 10};
        store->parts[0].name.fill('#');
        return store;
    };
    const Arc0Counts oneTriangle{.triangleIndexCount = 3};
    const Arc0Counts onePart{.partCount = 1};
    const Arc0Counts twoParts{.partCount = 2};

    {
        SCOPED_TRACE("a triangle cut after three bytes");
        auto store = heldStore();
        const InputCursor input =
            decodePayload(readArc0Chunk, arc0Head(oneTriangle).raw({0x01, 0x02, 0x03}), *store);
        // The three bytes give corner 0 its two bytes, 0x0201, and corner 1 only its low byte
        // 0x03. That byte joins the kept high byte 0xFF of -1, making 0xFF03, or -253. Corner 2
        // keeps 0x3333.
        EXPECT_EQ(store->faces.at(0).indices, (std::array<std::int32_t, 3>{0x0201, -253, 0x3333}));
        EXPECT_EQ(lastReadCount(input), 3U);
    }
    {
        SCOPED_TRACE("a part cut inside firstIndex");
        auto store = heldStore();
        // Cut after the two low bytes of firstIndex, 0xAA and 0xBB.
        Bytes payload = arc0Head(onePart);
        // The cut falls after the length byte, two name bytes, twelve unused bytes and two bytes
        // of firstIndex. Its low half becomes 0xBBAA, its high half stays 0x1122, and the later
        // fields keep their values.
        payload.append(truncated(
            partRecord({.name = "ab", .firstIndex = 0xBBAA, .unused = {1, 2, 3}}), 1 + 2 + 12 + 2));
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        const Part& part = store->parts[0];
        EXPECT_EQ(part.name[0], 'a');
        EXPECT_EQ(part.name[2], '#');
        EXPECT_EQ(part.unused, (std::array<std::int32_t, 3>{1, 2, 3}));
        EXPECT_EQ(part.firstIndex, 0x1122BBAA);
        EXPECT_EQ(part.indexCount, 0x55667788);
        EXPECT_EQ(part.trailing, 10);
        EXPECT_EQ(lastReadCount(input), 0U);
    }
    {
        SCOPED_TRACE("a part cut inside its name");
        auto store = heldStore();
        Bytes payload = arc0Head(onePart);
        // A length of 5 with only two bytes present writes "ab"; the '#' bytes and firstIndex
        // stay.
        payload.append(truncated(partRecord({.name = "ab", .nameLength = 5}), 1 + 2));
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(store->parts[0].name.data()), 4),
                  "ab##");
        EXPECT_EQ(store->parts[0].firstIndex, 0x11223344);
        EXPECT_EQ(lastReadCount(input), 0U);
    }
    {
        SCOPED_TRACE("a long name cut short keeps the delivered bytes only");
        auto store = heldStore();
        Bytes payload = arc0Head(onePart);
        payload.append(
            truncated(partRecord({.name = std::string(70, 'n'), .nameLength = 200}), 1 + 70));
        decodePayload(readArc0Chunk, payload, *store);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(store->parts[0].name.data()), 64),
                  std::string(64, 'n'));
    }
    {
        // A part count of 2 with one record present: part 1 keeps 99, and partCount still records
        // 2.
        SCOPED_TRACE("the second part's length byte lies beyond the end");
        auto store = heldStore();
        store->parts[1].firstIndex = 99;
        Bytes payload = arc0Head(twoParts);
        payload.append(partRecord({"", 3, 3}));
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        EXPECT_EQ(store->parts[0].firstIndex, 3);
        EXPECT_EQ(store->parts[1].firstIndex, 99);
        EXPECT_EQ(store->partCount, 2);
        EXPECT_EQ(lastReadCount(input), 0U);
    }
    {
        SCOPED_TRACE("a head cut short keeps the bytes delivered, the rest zero");
        auto store = heldStore();
        // Corner count 6, from two bytes.
        const Bytes payload =
            truncated(arc0Head({.triangleIndexCount = 6}, testing::Arc0Unused{}), 40 + 4 + 2);
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        // The corner count is 6, but no bytes follow the head, so face 0 keeps its values and the
        // face table does not grow.
        EXPECT_EQ(store->faces.at(0).indices, (std::array<std::int32_t, 3>{0x1111, -1, 0x3333}));
        EXPECT_EQ(store->faces.records.size(), 1U);
        EXPECT_EQ(store->partCount, 0);
        EXPECT_EQ(lastReadCount(input), 0U);
    }
}

// Counts up to 2^31 - 1 against a small file: the decoder ends at once with
// the last read delivering nothing, writing only what the file holds.
TEST(Arc0Chunk, HugeCountsEndAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        Arc0Counts counts;
        std::size_t facesWritten;
    };
    // The triangles case writes 6 faces: one real triangle, four whole faces taken from the part's
    // 26 bytes, and a last face from its 2 remaining bytes.
    const Case cases[] = {
        {"first skipped array",
         Arc0Counts{.firstSkipped = INT_MAX, .triangleIndexCount = 3, .partCount = 1}, 0},
        {"second skipped array",
         Arc0Counts{.triangleIndexCount = 3, .partCount = 1, .secondSkipped = INT_MAX}, 0},
        {"third skipped array",
         Arc0Counts{.triangleIndexCount = 3, .partCount = 1, .thirdSkipped = INT_MAX}, 0},
        // The part record's 26 bytes are read as triangles too: 4 more
        // whole ones and a last one of 2 bytes.
        {"triangles", Arc0Counts{.triangleIndexCount = INT_MAX, .partCount = 1}, 6},
        {"parts", Arc0Counts{.triangleIndexCount = 3, .partCount = INT_MAX}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes payload = arc0Head(c.counts);
        payload.append(triangleRecords({{1, 2, 3}})).append(partRecord({"x", 3, 3}));
        auto store = std::make_unique<ModelStore>();
        const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
        // In every case the decoder stops at the read that delivers nothing, so the last count is
        // 0.
        EXPECT_EQ(lastReadCount(input), 0U);
        EXPECT_EQ(store->faces.records.size(), c.facesWritten);
        // The count is stored as read even at INT_MAX.
        EXPECT_EQ(store->partCount, c.counts.partCount);
    }
}

// Three triangles more than the face table's nominal size are kept. Of 66 parts only 64 slots are
// filled, but the other two are still consumed, so the position reaches the end and the last read
// is part 66's 4-byte trailing value.
TEST(Arc0Chunk, TrianglesBeyondTheTableAreKeptAndPartsBeyond64AreReadAndDropped) {
    constexpr std::size_t kTriangles = kFaceCapacity + 3;
    std::vector<Triangle> triangles(kTriangles);
    for (std::size_t i = 0; i < kTriangles; ++i) {
        // Taking i modulo 30000 keeps both the value and its negation within 16 bits.
        const auto low = static_cast<std::int16_t>(i % 30000);
        triangles[i] = {low, static_cast<std::int16_t>(-low), 5};
    }
    std::vector<PartRecord> parts;
    for (std::int32_t p = 0; p < 66; ++p) {
        parts.push_back({std::string(static_cast<std::size_t>(p), 'n'), 3 * p, 3 + p});
    }
    const Bytes payload = arc0Payload(triangles, parts);
    auto store = std::make_unique<ModelStore>();
    const InputCursor input = decodePayload(readArc0Chunk, payload, *store);
    EXPECT_EQ(readPosition(input), payload.size());
    EXPECT_EQ(lastReadCount(input), 4U);
    EXPECT_EQ(store->faces.size(), kTriangles);
    EXPECT_EQ(faceAt(*store, kTriangles - 1), triangles.back());
    EXPECT_EQ(store->partCount, 66);
    EXPECT_EQ(store->parts[63].firstIndex, 189);
    EXPECT_EQ(store->parts[63].indexCount, 66);

    // The writer walks 64 parts: the last line is part 64's last face, 84
    // ((189 + 66) / 3 = 85).
    EXPECT_EQ(sectionLines(geometryOf(*store), "PARTS").back(), "4,N,84,  40,(84,-84,5);");

    // A part may name the faces beyond the nominal table.
    store->parts[0].firstIndex = 3 * 131073;
    // Part 1 now spans faces 131073 and 131074, the two beyond the nominal table. Its range is cut
    // at the last stored face, giving two lines; the corner 131073 % 30000 = 11073. The third line
    // is part 2, with firstIndex 3 and indexCount 4: 3/3 = 1 up to 7/3 = 2, face 1 only.
    store->parts[0].indexCount = 30;
    const std::vector<std::string> lines = sectionLines(geometryOf(*store), "PARTS");
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], "4,N,131073,   1,(11073,-11073,5);");
    EXPECT_EQ(lines[1], "4,N,131074,   1,(11074,-11074,5);");
    EXPECT_EQ(lines[2], "4,N,1,   2,(1,-1,5);");
}

// ---------------------------------------------------------------------------
// Vertex chunks

TEST(SmChunk, StoresWholeRecordsAndTheFaceCountAndEndsOnTheTrailingReads) {
    struct Case {
        std::size_t vertices;
        std::uint16_t meshIndexCount;
        std::int32_t meshFaceCount;
    };
    const Case cases[] = {{3, 9, 3}, {0, 6, 2}, {2, 0, 0},        {1, 1, 0},
                          {1, 2, 0}, {1, 7, 2}, {0, 65535, 21845}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vertices << " vertices, K " << c.meshIndexCount);
        std::vector<VertexRecord> vertices;
        for (std::size_t i = 0; i < c.vertices; ++i) {
            const auto f = static_cast<float>(i);
            vertices.push_back({f + 0.5F, -f, f * 2.0F, 0.25F * f, 1.0F - f});
        }
        const Bytes payload = vertexPayload(vertices, c.meshIndexCount);
        auto store = std::make_unique<ModelStore>();
        const InputCursor input = decodePayload(readSmChunk, payload, *store);
        EXPECT_EQ(readPosition(input), payload.size());
        // Every case ends on 6-byte trailing reads, which the walk then tests.
        EXPECT_EQ(lastReadCount(input), 6U);
        EXPECT_EQ(store->vertexCount, static_cast<std::int32_t>(c.vertices));
        // The face count is the index count divided by 3, truncated: 7 gives 2, 2 gives 0, and
        // 65535 gives 21845.
        EXPECT_EQ(store->meshFaceCount, c.meshFaceCount);
        for (std::size_t i = 0; i < c.vertices; ++i) {
            VertexRecord spared = vertices[i];
            spared.spare = testing::spareFill(0x5A);
            const Bytes expected = vertexRecord(spared);
            // Each stored vertex matches its file record byte for byte, except the spare field,
            // which is compared against spareFill(0x5A).
            EXPECT_EQ(std::memcmp(&store->vertices.at(i), expected.data.data(), sizeof(Vertex)), 0)
                << "vertex " << i;
        }
        // The slot after the last vertex is still zero, so nothing past the count was written.
        EXPECT_EQ(store->vertices.at(c.vertices).u, 0.0F);
    }
}

TEST(SmChunk, EachOfTheSixIdsDecodesAndALaterChunkKeepsEarlierVerticesBeyondItsCount) {
    // Each id is decoded the same way. The later chunk's one vertex sets the count to 1 and the
    // face count to 3 / 3 = 1, and overwrites vertex 0, while vertex 2 from the SM03 chunk stays.
    for (const char* id : {"SM01", "SM02", "SM03", "SM04", "SM05", "SMRT"}) {
        SCOPED_TRACE(id);
        const Bytes file = fileOf({
            chunk("SM03",
                  vertexPayload({{1, 1, 1, 0.5F, 0.5F}, {2, 2, 2}, {3, 3, 3, 0.75F, 1}}, 9)),
            chunk(id, vertexPayload({{-1, -1, -1, 0.25F, 0}}, 3)),
        });
        auto store = readStore(file);
        EXPECT_EQ(store->vertexCount, 1);
        EXPECT_EQ(store->meshFaceCount, 1);
        EXPECT_EQ(store->vertices.at(0).x, -1.0F);
        EXPECT_EQ(store->vertices.at(0).u, 0.25F);
        EXPECT_EQ(store->vertices.at(2).x, 3.0F);
        EXPECT_EQ(store->vertices.at(2).u, 0.75F);
    }
}

TEST(SmChunk, ReadsCutShortByTheEndOfTheFile) {
    auto store = std::make_unique<ModelStore>();
    // Preset values show which bytes of slot 1 a cut-short record replaces.
    store->vertices.slot(1) = {.x = 5.0F, .u = 6.0F, .v = 7.0F};
    {
        SCOPED_TRACE("the second record cut after 28 bytes");
        const Bytes payload = truncated(
            vertexPayload({.vertices = {{1, 2, 3, 4, 5}, {8, 9, 10, 11, 12}}}), 4 + 32 + 28);
        const InputCursor input = decodePayload(readSmChunk, payload, *store);
        EXPECT_EQ(store->vertexCount, 2);
        EXPECT_EQ(store->vertices.at(1).x, 8.0F);
        EXPECT_EQ(store->vertices.at(1).u, 11.0F);
        // The 28 bytes delivered reach x and u but not v, which keeps the preset 7.
        EXPECT_EQ(store->vertices.at(1).v, 7.0F);
        EXPECT_EQ(store->meshFaceCount, 0);
        EXPECT_EQ(lastReadCount(input), 0U);
    }
    {
        SCOPED_TRACE("the trailing records cut short");
        // K = 3: one index record, then two trailing records and 2 bytes of the third.
        const Bytes payload = truncated(vertexPayload({.meshIndexCount = 3}), 6 + 6 + 2 * 6 + 2);
        const InputCursor input = decodePayload(readSmChunk, payload, *store);
        // One whole index record gives one face, and the 2 bytes of the third trailing record are
        // the last read.
        EXPECT_EQ(store->meshFaceCount, 1);
        EXPECT_EQ(lastReadCount(input), 2U);
    }
    {
        SCOPED_TRACE("a huge vertex count against a short file");
        const Bytes payload =
            truncated(vertexPayload({.vertices = {{1, 2, 3, 4, 5}}, .vertexCount = 65535}), 4 + 32);
        const InputCursor input = decodePayload(readSmChunk, payload, *store);
        // The vertex count is stored as read, though only one record is present.
        EXPECT_EQ(store->vertexCount, 65535);
        EXPECT_EQ(store->vertices.at(1).x,
                  8.0F);  // the second chunk left it, this one cannot reach it
        EXPECT_EQ(lastReadCount(input), 0U);
    }
}

// ---------------------------------------------------------------------------
// Geometry sections

TEST(GeometrySections, EmptyStoreWritesTheThreeFramesOnly) {
    auto store = std::make_unique<ModelStore>();
    // Each of the three frames is preceded by a blank line, and an empty store writes nothing
    // inside them.
    EXPECT_EQ(geometryOf(*store),
              "\r\n\r\nPOINTS{\r\n}\r\n\r\nPARTS{\r\n}\r\n\r\nPART_MAPPINGS{\r\n}\r\n\r\n");
}

// Reads the face number that follows "4,N," on each PARTS line.
std::vector<std::int64_t> facesListed(const ModelStore& store) {
    std::vector<std::int64_t> faces;
    for (const std::string& line : sectionLines(geometryOf(store), "PARTS")) {
        faces.push_back(std::stoll(line.substr(4)));
    }
    return faces;
}

TEST(GeometrySections, PartFaceRanges) {
    struct Case {
        std::int32_t firstIndex;
        std::int32_t indexCount;
        std::vector<std::int64_t> faces;
    };
    // Faces run from firstIndex / 3 up to, but not including, (firstIndex + indexCount) / 3, with
    // 32-bit wrapping sum and truncating division. Faces below 0, or beyond the stored table, are
    // skipped. For -30 and 36 that is -10 up to 2, so faces 0 and 1.
    const std::vector<Case> cases = {
        {0, 6, {0, 1}},
        {4, 5, {1, 2}},
        {5, 1, {1}},  // 5 / 3 = 1, 6 / 3 = 2
        {6, 0, {}},
        {6, -3, {}},
        {-2, 5, {0}},                        // -2 / 3 truncates to 0
        {-30, 36, {0, 1}},                   // faces below 0 are not written
        {-9, 8, {}},                         // -3 up to -1 / 3 = 0
        {3 * 131070, 30, {131070, 131071}},  // clipped to the face table
        {3 * 131072, 3, {}},
        {INT_MAX, 3, {}},  // the sum wraps to a large negative value
        {INT_MAX - 5, 3, {}},
        {INT_MIN + 3, -9, {}},  // wraps to INT_MAX - 5: from a negative face to the table's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.firstIndex << " + " << c.indexCount);
        auto store = std::make_unique<ModelStore>();
        store->partCount = 1;
        store->parts[0].firstIndex = c.firstIndex;
        store->parts[0].indexCount = c.indexCount;
        const std::vector<std::int64_t> faces = facesListed(*store);
        // This wrapped range covers every face of a fresh table, from 0 to kFaceCapacity - 1, so
        // only its ends are checked.
        if (c.firstIndex == INT_MIN + 3) {
            ASSERT_EQ(faces.size(), kFaceCapacity);
            EXPECT_EQ(faces.front(), 0);
            EXPECT_EQ(faces.back(), static_cast<std::int64_t>(kFaceCapacity - 1));
        } else {
            EXPECT_EQ(faces, c.faces);
        }
    }
}

TEST(GeometrySections, PartsAreWalkedInOrderWithTheirNumberInTheMaterialField) {
    struct Case {
        std::int32_t partCount;
        std::vector<std::string> lines;
    };
    // Every part spans 6 / 3 = 2 up to 9 / 3 = 3, which is face 2 alone, so each part writes one
    // line whose fourth field is its number in hexadecimal.
    auto oneLinePerPart = [](int parts) {
        std::vector<std::string> lines;
        // Parts 1 to 64 take one or two hexadecimal digits, right-aligned in four.
        const std::string digits = "0123456789abcdef";
        for (std::size_t p = 1; p <= static_cast<std::size_t>(parts); ++p) {
            const std::string field =
                p < 16 ? "   " + digits.substr(p, 1)
                       : "  " + digits.substr(p / 16, 1) + digits.substr(p % 16, 1);
            lines.push_back("4,N,2," + field + ",(-1,32767,-32768);");
        }
        return lines;
    };
    // A count of 0 or below writes no part, and any count above 64 writes only the first 64.
    const std::vector<Case> cases = {
        {0, {}},
        {-1, {}},
        {1, {"4,N,2,   1,(-1,32767,-32768);"}},
        {11, oneLinePerPart(11)},
        {64, oneLinePerPart(64)},
        {70, oneLinePerPart(64)},
        {INT_MAX, oneLinePerPart(64)},
    };
    // Checks the expected text itself: part 16 is written as "10" and part 64 as "40".
    ASSERT_EQ(oneLinePerPart(64)[15], "4,N,2,  10,(-1,32767,-32768);");
    ASSERT_EQ(oneLinePerPart(64)[63], "4,N,2,  40,(-1,32767,-32768);");
    auto store = std::make_unique<ModelStore>();
    // Face 2 carries the extreme 16-bit corners, which each PARTS line must reproduce.
    store->faces.slot(2).indices = {-1, 32767, -32768};
    for (Part& part : store->parts) {
        part.firstIndex = 6;
        part.indexCount = 3;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partCount);
        store->partCount = c.partCount;
        EXPECT_EQ(sectionLines(geometryOf(*store), "PARTS"), c.lines);
    }
}

TEST(GeometrySections, MappingCornersLookUpTheVertexTableAsItStands) {
    auto store = std::make_unique<ModelStore>();
    store->vertexCount = 2;
    store->vertices.slot(0) = {.u = 0.5F, .v = 0.25F};
    store->vertices.slot(1) = {.u = 1.0F};
    store->vertices.slot(2) = {.u = 0.75F,
                               .v = 1.0F};  // beyond the count: left by an earlier chunk
    store->faces.slot(0).indices = {0, 1, 2};
    store->faces.slot(1).indices = {-1, 3, -32768};  // no vertex; never written; no vertex
    store->faces.slot(2).indices = {32767, 2, 0};
    store->meshFaceCount = 5;  // faces 3 and 4 were never written: vertex 0 thrice
    // Each row from face 0 to meshFaceCount - 1 gives u and v for its three corners. Vertex 2 is
    // read though it lies past vertexCount. Corners -1, -32768 and 32767 give (0,0), as does the
    // unwritten vertex 3, and unwritten faces 3 and 4 point at vertex 0.
    EXPECT_EQ(sectionLines(geometryOf(*store), "PART_MAPPINGS"),
              (std::vector<std::string>{
                  "0,(0.5,0.25),(1,0),(0.75,1);",
                  "1,(0,0),(0,0),(0,0);",
                  "2,(0,0),(0.75,1),(0.5,0.25);",
                  "3,(0.5,0.25),(0.5,0.25),(0.5,0.25);",
                  "4,(0.5,0.25),(0.5,0.25),(0.5,0.25);",
              }));
}

TEST(GeometrySections, PointsFollowTheVertexCount) {
    auto store = std::make_unique<ModelStore>();
    store->vertices.slot(0) = {.x = 1.0F, .y = -2.5F, .z = 0.25F};
    store->vertices.slot(1) = {.x = -0.0F, .y = 1234567.0F, .z = 0.1F};
    store->vertices.slot(2) = {.x = 9.0F};  // beyond the count
    store->vertexCount = 2;
    // Only vertexCount points are written. -0 comes out as 0, and 1234567 as 1.23457e+006.
    EXPECT_EQ(sectionLines(geometryOf(*store), "POINTS"),
              (std::vector<std::string>{"1,-2.5,0.25;", "0,1.23457e+006,0.1;"}));
}

// ---------------------------------------------------------------------------
// Whole files, the expected text written out by hand.

TEST(MeshConversion, SimpleModel) {
    // Four vertices with 6 indices give 2 mapping rows. Part front spans faces 0 and 1, and part
    // back, with firstIndex 3 and indexCount 3, spans face 1 only. Vertex 3's u of 0.00001 appears
    // as 1e-005.
    const Bytes file = modelFile(
        "tri", "info", "me",
        {chunk("SMRT", vertexPayload({{0, 0, 0, 0, 0},
                                      {1, 0, 0, 1, 0},
                                      {1, 1, 0, 1, 1},
                                      {-0.0F, 0.1F, 1234567, 0.25F, 0.00001F}},
                                     6)),
         chunk("ARC0", arc0Payload({{0, 1, 2}, {0, 2, 3}}, {{"front", 0, 6}, {"back", 3, 3}}))});
    // The lines after the opening ones.
    const char* const expected =
        "MATERIALS{\r\n"
        "}\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "POINTS{\r\n"
        "0,0,0;\r\n"
        "1,0,0;\r\n"
        "1,1,0;\r\n"
        "0,0.1,1.23457e+006;\r\n"
        "}\r\n"
        "\r\n"
        "PARTS{\r\n"
        "4,N,0,   1,(0,1,2);\r\n"
        "4,N,1,   1,(0,2,3);\r\n"
        "4,N,1,   2,(0,2,3);\r\n"
        "}\r\n"
        "\r\n"
        "PART_MAPPINGS{\r\n"
        "0,(0,0),(1,0),(1,1);\r\n"
        "1,(0,0),(1,1),(0.25,1e-005);\r\n"
        "}\r\n"
        "\r\n"
        "END\r\n";
    // textOpening builds the lines that come before MATERIALS from the model's three strings and
    // the input file name.
    EXPECT_EQ(convertToText(file, "tri.bin"),
              testing::textOpening("tri", "info", "me", "tri.bin") + expected);
}

// Repeated chunks of both kinds, a corner count that is not a multiple of 3,
// parts that overlap, reach below face 0, beyond the table and wrap around,
// more mapping rows than triangles, and corners outside the vertex count.
TEST(MeshConversion, RepeatedChunksAndStrayRanges) {
    // One triangle; the fourth corner is not read.
    Bytes secondArc0 = arc0Head(Arc0Counts{.triangleIndexCount = 4, .partCount = 5});
    secondArc0.append(triangleRecords({{0, -1, 5}}));
    // a covers faces 0 and 1, the latter kept from the first ARC0. b covers face 1. c spans -2 to
    // 0, leaving face 0. d starts at 131071, the table's last face, never written, so (0,0,0). e's
    // sum wraps, giving nothing.
    for (const PartRecord& part : std::vector<PartRecord>{
             {"a", 0, 6}, {"b", 3, 3}, {"c", -6, 9}, {"d", 3 * 131071, 9}, {"e", INT_MAX - 1, 3}}) {
        secondArc0.append(partRecord(part));
    }
    // SMRT leaves 2 points but 12 / 3 = 4 mapping rows. Vertex 2 still comes from SM03. Face 0's
    // corners -1 and 5 give (0,0), and face 3, never written, repeats vertex 0.
    const Bytes file = modelFile(
        "mesh", "", "",
        {chunk("SM03", vertexPayload(
                           {{1, 1, 1, 0.5F, 0.5F}, {2, 2, 2, 1, 0}, {3, 3, 3, 0.75F, 0.125F}}, 3)),
         chunk("ARC0", arc0Payload({{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}, {{"old", 0, 9}})),
         chunk("SMRT", vertexPayload({{-1, -2, -3, 0.5F, 0.25F}, {4, 5, 6, 0, 1}}, 12)),
         chunk("ARC0", secondArc0)});
    // The lines after the opening ones.
    const char* const expected =
        "MATERIALS{\r\n"
        "}\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "POINTS{\r\n"
        "-1,-2,-3;\r\n"
        "4,5,6;\r\n"
        "}\r\n"
        "\r\n"
        "PARTS{\r\n"
        "4,N,0,   1,(0,-1,5);\r\n"
        "4,N,1,   1,(1,2,0);\r\n"
        "4,N,1,   2,(1,2,0);\r\n"
        "4,N,0,   3,(0,-1,5);\r\n"
        "4,N,131071,   4,(0,0,0);\r\n"
        "}\r\n"
        "\r\n"
        "PART_MAPPINGS{\r\n"
        "0,(0.5,0.25),(0,0),(0,0);\r\n"
        "1,(0,1),(0.75,0.125),(0.5,0.25);\r\n"
        "2,(0.75,0.125),(0.5,0.25),(0,1);\r\n"
        "3,(0.5,0.25),(0.5,0.25),(0.5,0.25);\r\n"
        "}\r\n"
        "\r\n"
        "END\r\n";
    // The file name given here appears only in the opening lines.
    EXPECT_EQ(convertToText(file, "m.bin"),
              testing::textOpening("mesh", "", "", "m.bin") + expected);
}

}  // namespace
}  // namespace grelvin
