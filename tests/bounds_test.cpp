// The written bounds (doc/guarantees.md) against the worst inputs we can
// build: the text stays within maxOutputBytes for the input's size, the
// tables hold no more records than the file delivers, and the reader
// delivers no more bytes than its budget however the chunks overlap. Sizes
// are counted, never timed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_model.h"
#include "reader/chunk_walk.h"
#include "support/collision_payloads.h"
#include "support/discarded_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/output_bound.h"
#include "support/text_properties.h"

namespace grelvin {
namespace {

using testing::Arc0Counts;
using testing::Bytes;
using testing::chunk;
using testing::modelFile;

constexpr std::string_view kPath = "worst.bin";

// Widest float forms: 13 characters each once written.
constexpr float kWideFloat = -1.234567e-38F;

struct TextCount {
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    std::uint64_t objects = 0;  // lines that begin an object
};

TextCount countText(const Bytes& file) {
    struct Sink {
        TextCount count;
        std::array<char, 6> lineStart{};  // the first bytes of the current line
        std::size_t startSize = 0;
    } sink;
    // The worst inputs ask for millions of lines: past its first bytes, a line
    // is skipped to its end with memchr.
    const auto write = [](void* context, const char* data, std::size_t size) {
        auto& s = *static_cast<Sink*>(context);
        const char* at = data;
        const char* const end = data + size;
        while (at != end) {
            while (s.startSize < s.lineStart.size() && at != end) {
                const char c = *at++;
                if (c == '\n') {
                    ++s.count.lines;
                    s.startSize = 0;
                    continue;
                }
                s.lineStart[s.startSize++] = c;
                if (s.startSize == s.lineStart.size() &&
                    std::string_view(s.lineStart.data(), s.lineStart.size()) == "BEGIN ") {
                    ++s.count.objects;
                }
            }
            if (at == end) {
                break;
            }
            const auto* newline =
                static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (newline == nullptr) {
                break;
            }
            ++s.count.lines;
            s.startSize = 0;
            at = newline + 1;
        }
        s.count.bytes += size;
        return true;
    };
    EXPECT_EQ(convertModel(file.data, kPath, OutputSink{&sink, write}),
              ConversionStatus::converted);
    return sink.count;
}

// The text of `file` holds every property and stays within the bound.
TextCount expectWithinBound(const Bytes& file) {
    const testing::TextProperties text = testing::convertAndWatch(file.data, kPath);
    EXPECT_EQ(testing::violatedProperty(text, file.size(), kPath.size()), "")
        << text.size << " bytes of text for " << file.size() << " bytes of input; bound "
        << testing::maxOutputBytes(file.size(), kPath.size());
    return countText(file);
}

// Memory follows the file: every table holds at most the records one forward
// pass over the file can deliver.
void expectTablesWithinFile(const Bytes& file) {
    auto store = std::make_unique<ModelStore>();
    ASSERT_TRUE(readModelImage(file.data, *store));
    const std::size_t n = file.size();
    EXPECT_LE(store->vertices.records.size(), n / sizeof(Vertex) + 1);
    EXPECT_LE(store->faces.records.size(), n / 6 + 1);
    EXPECT_LE(store->collisionPoints.records.size(), n / sizeof(CollisionPoint) + 1);
    EXPECT_LE(store->collisionFaces.records.size(), n / sizeof(CollisionFace) + 1);
    EXPECT_LE(store->hitBoxes.records.size(), n / 50 + 1);
    std::size_t characters =
        store->objectName.size() + store->infoString.size() + store->authorName.size();
    for (const TextureGroup& group : store->textureGroups) {
        EXPECT_LE(group.textures.size(), n / 2 + 1);
        EXPECT_LE(group.name.size(), testing::kNameCharacterLimit);
        characters += group.name.size();
        for (const TextureName& texture : group.textures) {
            characters += texture.name.size();
        }
    }
    EXPECT_LE(characters, (testing::kGroupCount + 1) * (n / 2 + 1));
}

// 64 parts, each covering the whole face table, from a file of a few hundred
// bytes: the largest text for the smallest input, 64 * 131,072 face lines.
TEST(Bounds, SixtyFourPartsEachNamingTheWholeFaceTable) {
    Bytes arc0 = testing::arc0Head(Arc0Counts{.partCount = 64});
    for (int p = 0; p < 64; ++p) {
        arc0.append(testing::partRecord(
            {.firstIndex = 0, .indexCount = std::numeric_limits<std::int32_t>::max()}));
    }
    const Bytes file = modelFile("m", "", "", {chunk("ARC0", arc0)});
    ASSERT_LT(file.size(), 2000U);
    const TextCount text = expectWithinBound(file);
    const TextCount frame = countText(modelFile("m", "", ""));
    EXPECT_EQ(text.lines - frame.lines, 64U * 131072U);
    expectTablesWithinFile(file);
}

// The same with every face delivered and as wide as a face line gets:
// indices of six characters, face numbers of six digits.
TEST(Bounds, SixtyFourPartsOfTheWidestFaces) {
    Bytes arc0 = testing::arc0Head(Arc0Counts{.triangleIndexCount = 3 * 131072, .partCount = 64});
    arc0.append(
        testing::triangleRecords(std::vector<testing::Triangle>(131072, {-32768, -32768, -32768})));
    for (int p = 0; p < 64; ++p) {
        arc0.append(testing::partRecord({.firstIndex = 0, .indexCount = 3 * 131072}));
    }
    const Bytes file = modelFile("m", "", "", {chunk("ARC0", arc0)});
    const TextCount text = expectWithinBound(file);
    EXPECT_GT(text.bytes, 64U * 131072U * 35U);
    expectTablesWithinFile(file);
}

// The most PART_MAPPINGS rows (K = 65,535 gives 21,845), each naming vertices
// whose texture coordinates take the widest float form.
TEST(Bounds, MostMappingRowsOfTheWidestFloats) {
    std::vector<testing::VertexRecord> vertices(
        3, {kWideFloat, kWideFloat, kWideFloat, kWideFloat, kWideFloat});
    std::vector<testing::Triangle> triangles(21845, {0, 1, 2});
    const Bytes file = modelFile("m", "", "",
                                 {chunk("SMRT", testing::vertexPayload(vertices, 65535)),
                                  chunk("ARC0", testing::arc0Payload(triangles, {}))});
    const TextCount text = expectWithinBound(file);
    EXPECT_GT(text.bytes, 21845U * (5 + 6 * 13));
    expectTablesWithinFile(file);
}

// Header strings and names as long as the file allows, made of line feeds,
// each of which is written as two bytes.
TEST(Bounds, LongStringsOfLineFeeds) {
    const std::string feeds(100000, '\n');
    const Bytes file = modelFile(
        feeds, feeds, feeds,
        {chunk("SKA0", testing::skPayload(feeds, {feeds, feeds})),
         chunk("SMHP", testing::smhpPayload({{testing::translationMatrix(0, 0, 0), feeds},
                                             {testing::translationMatrix(0, 0, 0), feeds}}))});
    const TextCount text = expectWithinBound(file);
    EXPECT_GT(text.bytes, 4U * 2 * feeds.size());
    expectTablesWithinFile(file);
}

// A group name as long as the count of names: every material line repeats
// the group name, so unless the stored name is held to its field the text
// would grow with the product of the two.
TEST(Bounds, ALongGroupNameWithManyTextures) {
    const std::string longName(65535, 'g');
    const std::vector<std::string> textures(65535, "");
    const Bytes file = modelFile("m", "", "",
                                 {chunk("SKA0", testing::skPayload(longName, textures)),
                                  chunk("SKB0", testing::skPayload(longName, textures))});
    expectWithinBound(file);
    expectTablesWithinFile(file);
}

// All 26 groups full: 65,535 textures each under a name of line feeds.
TEST(Bounds, EveryGroupWithTheMostTextures) {
    const std::vector<std::string> textures(65535, "");
    std::vector<Bytes> chunks;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        chunks.push_back(chunk(std::string("SK") + letter + "0",
                               testing::skPayload(std::string(63, '\n'), textures)));
    }
    const Bytes file = modelFile("m", "", "", chunks);
    const TextCount text = expectWithinBound(file);
    EXPECT_GT(text.lines, 26U * 65535U);
    expectTablesWithinFile(file);
}

// 65,535 hit boxes announced, three delivered: the cubes stop at the hit-box
// table (32 records), the ones beyond the file being empty.
TEST(Bounds, HitBoxCountBeyondWhatIsDelivered) {
    const Bytes file =
        modelFile("m", "", "",
                  {chunk("SMHP", testing::smhpPayload({{testing::translationMatrix(0, 0, 0), "a"},
                                                       {testing::translationMatrix(1, 2, 3), "b"},
                                                       {testing::translationMatrix(4, 5, 6), "c"}},
                                                      65535))});
    const TextCount text = expectWithinBound(file);
    EXPECT_EQ(text.objects, 1U + 31U);
    expectTablesWithinFile(file);
}

// 65,535 hit boxes delivered: one cube each after the first, at the widest
// corner values.
TEST(Bounds, EveryHitBoxDelivered) {
    std::vector<testing::HitBoxEntry> entries(
        65535, {testing::translationMatrix(kWideFloat, kWideFloat, -3.4e38F), ""});
    const Bytes file = modelFile("m", "", "", {chunk("SMHP", testing::smhpPayload(entries))});
    const TextCount text = expectWithinBound(file);
    EXPECT_EQ(text.objects, 65535U);
    expectTablesWithinFile(file);
}

// A collision mesh beyond its nominal capacities, at the widest values, and
// a collision material number of five hexadecimal digits.
TEST(Bounds, CollisionMeshBeyondItsCapacities) {
    const testing::ColoContent content{
        .points = std::vector<testing::PointRecord>(20000, {kWideFloat, kWideFloat, kWideFloat}),
        .faces = std::vector<testing::CollisionTriangle>(6000, {-32768, -32768, -32768})};
    const Bytes file =
        modelFile("m", "", "",
                  {chunk("SKA0", testing::skPayload("a", std::vector<std::string>(65535, ""))),
                   chunk("COLO", testing::coloPayload(content))});
    const TextCount text = expectWithinBound(file);
    EXPECT_GT(text.lines, 20000U + 6000U + 65535U);
    expectTablesWithinFile(file);
}

// Chunks that overlap: each SMED chunk says size 4, so the next header
// follows right after its count, and the count sends it reading whole records
// almost to the end of the file. Unchecked, the walk would read about n^2 / 32
// bytes; the budget keeps it within 8n + 1 MiB and one last chunk.
TEST(Bounds, OverlappingChunksStayWithinTheReadBudget) {
    constexpr std::size_t kChunks = 100000;
    constexpr std::size_t kUnit = 16;  // chunk header and count
    const std::size_t base =
        testing::fileHeader(0).size() + testing::headerStrings("m", "", "").size();
    const std::size_t total = base + kChunks * kUnit;
    std::vector<Bytes> chunks;
    for (std::size_t i = 0; i < kChunks; ++i) {
        const std::size_t remaining = total - (base + (i + 1) * kUnit);
        // c + 1 records of 6 bytes and c + 1 of 4, every one delivered whole.
        const auto count = static_cast<std::int32_t>(remaining / 10) - 1;
        chunks.push_back(testing::chunkWithSize("SMED", 4, testing::smedHead(count)));
    }
    const Bytes file = modelFile("m", "", "", chunks);
    ASSERT_EQ(file.size(), total);
    auto store = std::make_unique<ModelStore>();
    InputCursor input =
        makeInputCursor(std::span<const std::uint8_t>(file.data.data(), file.size()));
    const FileHeader header = readFileHeader(input);
    readHeaderStrings(input, *store);
    walkChunks(input, header, *store, findChunkHandler);
    EXPECT_LE(deliveredTotal(input), testing::deliveredBytesBound(file.size()));
    EXPECT_GT(deliveredTotal(input), 8U * file.size());  // the case does reach the budget
    expectWithinBound(file);
}

// A table is reserved for the records the rest of the file can deliver, the
// one cut short by its end included: undercounted by that one, the table
// would grow to twice the file's records when it arrives.
TEST(Bounds, ARecordCutByTheEndGrowsNoTableBeyondTheFile) {
    constexpr std::size_t kRecords = 4000;
    struct Case {
        const char* name;
        Bytes payload;
        std::size_t recordsStart;  // in the payload
        std::size_t recordSize;
        std::size_t (*capacity)(const ModelStore&);
    };
    testing::ColoContent collision;
    collision.points.assign(kRecords, {1.0F, 2.0F, 3.0F});
    const Case cases[] = {
        {"ARC0 triangles",
         testing::arc0Payload(std::vector<testing::Triangle>(kRecords, {0, 1, 2}), {}), 80, 6,
         [](const ModelStore& store) { return store.faces.records.capacity(); }},
        {"SM01 vertices", testing::vertexPayload(std::vector<testing::VertexRecord>(kRecords), 0),
         4, sizeof(Vertex),
         [](const ModelStore& store) { return store.vertices.records.capacity(); }},
        {"COLO points", testing::coloPayload(collision), 8, sizeof(CollisionPoint),
         [](const ModelStore& store) { return store.collisionPoints.records.capacity(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string(c.name).substr(0, 4);
        Bytes file = modelFile("m", "", "", {chunk(id, c.payload)});
        // Cut in the middle of the last record.
        const std::size_t payloadStart = file.size() - c.payload.size();
        file.data.resize(payloadStart + c.recordsStart + (kRecords - 1) * c.recordSize +
                         c.recordSize / 2);
        auto store = std::make_unique<ModelStore>();
        ASSERT_TRUE(readModelImage(file.data, *store));
        EXPECT_LE(c.capacity(*store), kRecords);
    }
}

}  // namespace
}  // namespace grelvin
