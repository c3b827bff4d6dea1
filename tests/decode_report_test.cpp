// What the decoders report to an observer: for every chunk kind and every
// length the file could be cut to, the end the decoder reports is where its
// reads stopped, and a cut is reported only when they met the end of the
// file; the counts, the records delivered and the strings as read.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "reader/chunk_decoders.h"
#include "reader/chunk_walk.h"
#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;

// Collects every report the observer receives, kept apart by report type and in the order they
// arrived.
struct Reports {
    std::vector<RecordsReport> records;
    std::vector<StringReport> strings;
    std::vector<ChunkReport> chunks;

    // Returns the first records report of the given kind. If there is none, it records a non-fatal
    // test failure and returns a static default report, so the caller can go on reading its
    // fields.
    const RecordsReport& of(RecordsKind kind) const {
        for (const RecordsReport& report : records) {
            if (report.kind == kind) {
                return report;
            }
        }
        ADD_FAILURE() << "no report of records kind " << static_cast<int>(kind);
        static const RecordsReport none;
        return none;
    }
};

// The context is null here. Each callback casts the context to Reports* and appends the report to
// it, so every copy of this observer must set its own context before use, as decode does.
const DecodeObserver kCollector{nullptr,
                                [](void* context, const RecordsReport& report) {
                                    static_cast<Reports*>(context)->records.push_back(report);
                                },
                                [](void* context, const StringReport& report) {
                                    static_cast<Reports*>(context)->strings.push_back(report);
                                },
                                [](void* context, const ChunkReport& report) {
                                    static_cast<Reports*>(context)->chunks.push_back(report);
                                }};

struct Decoded {
    Reports reports;
    std::uint64_t position = 0;  // where the decoder left the cursor
};

// Runs `handler` over `payload`, cut to `size` bytes, as the whole file.
Decoded decode(ChunkHandler handler, const Bytes& payload, std::size_t size,
               std::string_view id = "EDTR") {
    Decoded result;
    DecodeObserver observer = kCollector;
    observer.context = &result.reports;
    auto store = std::make_unique<ModelStore>();
    // Only the first `size` bytes become the file, while the header at 239 keeps the full payload
    // length. So whenever size is smaller than the payload, the decoder expects more bytes than
    // the file holds.
    const Bytes file = truncated(payload, size);
    InputCursor input = makeInputCursor(std::span<const std::uint8_t>(file.data));
    ChunkHeader header;
    // Uses exactly four characters of the id and adds a terminator, so the id must have at least
    // four.
    header.id = makeChunkId({id[0], id[1], id[2], id[3], '\0'});
    header.size = static_cast<std::int32_t>(payload.size());
    handler(input, header, *store, &observer);
    // The cursor position after the handler returns is what the tests compare with the end the
    // decoder reports.
    result.position = readPosition(input);
    return result;
}

// One chunk handler with the id to decode under, the chunk kind it should report and a complete
// payload.
struct Case {
    std::string name;
    ChunkHandler handler;
    std::string_view id;
    ChunkKind kind;
    Bytes payload;
};

// The tests below pick cases by index: 1 is ARC0, 2 is SKB0 and 4 is SMHP. Reordering this list
// breaks them.
std::vector<Case> wholePayloads() {
    ColoContent colo;
    colo.points = {{1, 2, 3}, {4, 5, 6}};
    colo.faces = {{0, 1, 0}};
    Arc0Content arc0;
    arc0.firstSkipped = 1;
    arc0.secondSkipped = 2;
    arc0.thirdSkipped = 3;
    arc0.corners = {0, 1, 2, 2, 1, 0};
    // The second part name has 70 characters, more than the 64 the later test expects to be kept.
    arc0.parts = {{"short", 0, 3}, {std::string(70, 'n'), 3, 3}};
    return {
        {"vertices", readSmChunk, "SM01", ChunkKind::vertices,
         vertexPayload({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 6)},
        {"triangles and parts", readArc0Chunk, "ARC0", ChunkKind::trianglesAndParts,
         arc0Payload(arc0)},
        {"texture group", readSkChunk, "SKB0", ChunkKind::textureGroup,
         skPayload(std::string(64, 'g'), {"one", "two"})},
        {"collision mesh", readColoChunk, "COLO", ChunkKind::collisionMesh, coloPayload(colo)},
        {"hit boxes", readSmhpChunk, "SMHP", ChunkKind::hitBoxes,
         smhpPayload({{translationMatrix(1, 2, 3), "a"}, {translationMatrix(4, 5, 6), "bc"}})},
        {"words", readEdtrChunk, "EDTR", ChunkKind::discardedWords, Bytes().u32(1).u32(2)},
        {"lettered words", readMcChunk, "MCC0", ChunkKind::discardedWords, Bytes().u32(1)},
        {"one value", readCherChunk, "CHER", ChunkKind::discardedValue, Bytes().u16(7)},
        {"record runs", readSmedChunk, "SMED", ChunkKind::discardedRecords,
         Bytes().i32(1).zeros(2 * 6 + 2 * 4)},
    };
}

// Every cut from 0 bytes up to the full length must give exactly one chunk report of the expected
// kind. The full length must give no cut and an end equal to the size. A cut must leave the cursor
// at the end of the file.
TEST(DecodeReports, TheReportedEndIsWhereTheReadsStoppedAtEveryCut) {
    for (const Case& c : wholePayloads()) {
        SCOPED_TRACE(c.name);
        for (std::size_t size = 0; size <= c.payload.size(); ++size) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
            const Decoded decoded = decode(c.handler, c.payload, size, c.id);
            ASSERT_EQ(decoded.reports.chunks.size(), 1U);
            const ChunkReport& chunk = decoded.reports.chunks.front();
            EXPECT_EQ(chunk.kind, c.kind);
            // The reported end may lie past the file, so it is clamped to the cut. For example, an
            // end of 30 with a 10-byte file requires the cursor to be at 10.
            EXPECT_EQ(std::min<std::uint64_t>(chunk.end, size), decoded.position);
            if (size == c.payload.size()) {
                EXPECT_FALSE(chunk.cut);
                EXPECT_EQ(chunk.end, size);
            }
            if (chunk.cut) {
                EXPECT_EQ(decoded.position, size);
            }
            for (const RecordsReport& records : decoded.reports.records) {
                // A negative count is treated as zero, so a negative count allows no delivered
                // records.
                EXPECT_LE(records.delivered,
                          static_cast<std::uint64_t>(records.count > 0 ? records.count : 0));
            }
        }
    }
}

TEST(DecodeReports, CountsRecordsAndStringsAsTheFileGivesThem) {
    const std::vector<Case> cases = wholePayloads();
    {
        // The triangles' run starts after 64 + 32 + 6 skipped bytes; the file
        // ends inside the second triangle.
        const Case& arc0 = cases[1];
        // 80 + 64 + 32 + 6 = 182. Cutting at 190 leaves 8 bytes of the triangle run.
        const std::size_t trianglesAt = 80 + 64 + 2 * 16 + 3 * 2;
        const Decoded decoded = decode(arc0.handler, arc0.payload, trianglesAt + 8, arc0.id);
        const RecordsReport& triangles = decoded.reports.of(RecordsKind::triangles);
        // `given` is the 6 corners as written, and `count` is the 2 triangles they form. Both
        // count as delivered even though the file ends inside the second triangle.
        EXPECT_EQ(triangles.given, 6);
        EXPECT_EQ(triangles.count, 2);
        EXPECT_EQ(triangles.start, trianglesAt);
        EXPECT_EQ(triangles.delivered, 2U);
        EXPECT_EQ(triangles.capacity, kFaceCapacity);
        // The parts follow the triangles, so the cut leaves none of them delivered.
        EXPECT_EQ(decoded.reports.of(RecordsKind::parts).delivered, 0U);
        EXPECT_TRUE(decoded.reports.chunks.front().cut);
    }
    {
        // The second part's name has 70 bytes, of which the table keeps 64.
        const Case& arc0 = cases[1];
        const Decoded decoded = decode(arc0.handler, arc0.payload, arc0.payload.size(), arc0.id);
        ASSERT_EQ(decoded.reports.strings.size(), 2U);
        const StringReport& name = decoded.reports.strings[1];
        EXPECT_EQ(name.field, StringField::partName);
        EXPECT_EQ(name.index, 1U);
        EXPECT_EQ(name.length, 70U);
        EXPECT_EQ(name.kept, 64U);
        // The string takes one byte before its 70 name bytes, so it ends 71 bytes after its start.
        EXPECT_EQ(name.end, name.start + 1 + 70);
        EXPECT_EQ(decoded.reports.of(RecordsKind::parts).delivered, 2U);
    }
    {
        // A group name of 64 characters keeps 63; the file ends inside the
        // second texture name, before its terminator.
        const Case& sk = cases[2];
        // Cutting two bytes leaves three strings: the group name and two texture names. Only the
        // last one is ended by the end of the file.
        const Decoded decoded = decode(sk.handler, sk.payload, sk.payload.size() - 2, sk.id);
        ASSERT_EQ(decoded.reports.strings.size(), 3U);
        const StringReport& group = decoded.reports.strings[0];
        EXPECT_EQ(group.field, StringField::groupName);
        EXPECT_EQ(group.index, 1U);  // SKB0
        EXPECT_EQ(group.length, 64U);
        EXPECT_EQ(group.kept, 63U);
        EXPECT_EQ(group.ended, StringEnd::terminator);
        EXPECT_EQ(decoded.reports.strings[1].ended, StringEnd::terminator);
        EXPECT_EQ(decoded.reports.strings[2].ended, StringEnd::endOfFile);
        EXPECT_EQ(decoded.reports.strings[2].length, 3U);
        const RecordsReport& names = decoded.reports.of(RecordsKind::textureNames);
        EXPECT_EQ(names.count, 2);
        EXPECT_EQ(names.delivered, 2U);
    }
    {
        // The file ends inside the second hit box's matrix: its name
        // delivers nothing and lies past the end.
        const Case& smhp = cases[4];
        // 64 bytes: 2 leading bytes, the first 48-byte matrix, 4 bytes up to the second box, then
        // 10 bytes of its matrix.
        const std::size_t size = 2 + 48 + 4 + 10;
        const Decoded decoded = decode(smhp.handler, smhp.payload, size, smhp.id);
        ASSERT_EQ(decoded.reports.strings.size(), 2U);
        EXPECT_EQ(decoded.reports.strings[0].ended, StringEnd::terminator);
        EXPECT_EQ(decoded.reports.strings[1].ended, StringEnd::nothingDelivered);
        // The second name would start at 102, past the 64-byte file. Both hit boxes still count as
        // delivered.
        EXPECT_EQ(decoded.reports.strings[1].start, 2 + 48 + 4 + 48U);
        EXPECT_EQ(decoded.reports.of(RecordsKind::hitBoxes).delivered, 2U);
        EXPECT_TRUE(decoded.reports.chunks.front().cut);
    }
    {
        // A count of -5 promises -4 records of each run: none are read.
        const Decoded decoded = decode(readSmedChunk, Bytes().i32(-5), 4, "SMED");
        EXPECT_EQ(decoded.reports.of(RecordsKind::sixByteRecords).given, -5);
        EXPECT_EQ(decoded.reports.of(RecordsKind::sixByteRecords).count, -4);
        EXPECT_EQ(decoded.reports.chunks.front().end, 4U);
        EXPECT_FALSE(decoded.reports.chunks.front().cut);
    }
}

TEST(DecodeReports, HeaderStringsReportWhereAndWhyTheyEnded) {
    Bytes file;
    // Reading these bytes, the decoder reports three header strings. The bytes run out during the
    // second, and the third gets nothing.
    file.wide("ab").raw({'c', 0});  // the second string has no terminator
    InputCursor input = makeInputCursor(std::span<const std::uint8_t>(file.data));
    auto store = std::make_unique<ModelStore>();
    Reports reports;
    DecodeObserver observer = kCollector;
    observer.context = &reports;
    readHeaderStrings(input, *store, &observer);
    ASSERT_EQ(reports.strings.size(), 3U);
    EXPECT_EQ(reports.strings[0].field, StringField::objectName);
    EXPECT_EQ(reports.strings[0].ended, StringEnd::terminator);
    // The first string and its terminator end at byte 6, which is where the second string starts.
    EXPECT_EQ(reports.strings[0].end, 6U);
    EXPECT_EQ(reports.strings[1].ended, StringEnd::endOfFile);
    EXPECT_EQ(reports.strings[1].start, 6U);
    EXPECT_EQ(reports.strings[1].length, 1U);
    EXPECT_EQ(reports.strings[2].ended, StringEnd::nothingDelivered);
}

}  // namespace
}  // namespace grelvin
