// Every kind of finding, each from a small file that shows it, at the file
// position it names; and generated well-formed models come out intact.
#include "inspector/findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/corpus.h"
#include "inspector/inspection.h"
#include "inspector/json_report.h"
#include "inspector/text_report.h"
#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;
namespace kind = inspector::kind;

constexpr std::int64_t kAnyPosition = -1;
constexpr std::int64_t kFirstChunk = 28;  // after the header and the strings "a", "b", "c"

struct Expected {
    std::string_view kind;
    std::int64_t position;
};

struct Case {
    std::string name;
    Bytes file;
    std::vector<Expected> expected;
};

Bytes model(std::initializer_list<Bytes> chunks) {
    return modelFile("a", "b", "c", chunks);
}

std::vector<VertexRecord> threeVertices() {
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
}

// 20 discarded chunks 20 bytes apart, each with a count that makes it read
// the whole rest of a 2 MB file, exactly to its end.
Bytes budgetEater() {
    constexpr std::int64_t kChunks = 20;
    constexpr std::int64_t kTail = 2'000'006;  // makes every count come out whole
    const std::int64_t size = kFirstChunk + 20 * kChunks + kTail;
    std::vector<Bytes> chunks;
    for (std::int64_t k = 0; k < kChunks; ++k) {
        const std::int64_t payloadStart = kFirstChunk + 20 * k + 12;
        const std::int64_t records = (size - payloadStart - 4) / 10;
        chunks.push_back(
            chunkWithSize("SMED", 8, Bytes().i32(static_cast<std::int32_t>(records - 1)).u32(0)));
    }
    Bytes file = modelFile("a", "b", "c", chunks);
    file.zeros(static_cast<std::size_t>(kTail));
    return file;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    {
        // COLO of size 0 promising 100 points, one given: its reads run past
        // its size into the end of the file, where the walk stops short.
        ColoContent colo;
        colo.points = {{1, 2, 3}};
        colo.pointCount = 100;
        all.push_back({"a count promises more than the file holds",
                       model({chunkWithSize("COLO", 0, coloPayload(colo))}),
                       {{kind::kRecordsNotDelivered, kFirstChunk},
                        {kind::kReadPastChunkEnd, kFirstChunk},
                        {kind::kWalkEndedEarly, kFirstChunk + 12}}});
    }
    {
        Bytes file = model({chunk("EDTR", Bytes().u32(0))});
        file.raw({1, 2, 3, 4, 5});
        all.push_back({"the file ends inside a chunk header",
                       file,
                       {{kind::kChunkHeaderCut, kFirstChunk + 16},
                        {kind::kWalkEndedEarly, kFirstChunk + 16}}});
    }
    all.push_back({"a size of -12 sends the walk back to its own header",
                   model({chunkWithSize("EDTR", -12, Bytes().u32(0))}),
                   {{kind::kRevisit, kFirstChunk},
                    {kind::kNegativeChunkSize, kFirstChunk},
                    {kind::kWalkEndedEarly, kFirstChunk},
                    {kind::kUntouchedBytes, kFirstChunk + 12}}});
    all.push_back(
        {"chunks that each read the rest of the file",
         budgetEater(),
         {{kind::kReadBudgetSpent, kAnyPosition}, {kind::kReadPastChunkEnd, kFirstChunk}}});
    all.push_back(
        {"a size beyond the end of the file",
         model({chunkWithSize("EDTR", 100, Bytes().u32(0))}),
         {{kind::kChunkOutsideFile, kFirstChunk}, {kind::kRecordsNotDelivered, kFirstChunk}}});
    {
        // The first chunk offset points into the object name.
        Bytes file = fileHeader(4);
        file.append(headerStrings("abcdef", "", ""));
        all.push_back({"the first chunk starts inside the header strings",
                       file,
                       {{kind::kChunksOverlap, 20}, {kind::kUnknownId, 20}}});
    }
    all.push_back({"an id the chunk table does not know",
                   model({chunk("ABCD", Bytes().u32(7))}),
                   {{kind::kUnknownId, kFirstChunk}, {kind::kUntouchedBytes, kFirstChunk + 12}}});
    {
        ColoContent colo;
        colo.pointCount = -3;
        all.push_back({"a negative count",
                       model({chunk("COLO", coloPayload(colo))}),
                       {{kind::kNegativeCount, kFirstChunk}}});
    }
    all.push_back({"33 hit boxes",
                   model({chunk("SMHP", smhpPayload(std::vector<HitBoxEntry>(33, {{}, "h"})))}),
                   {{kind::kCountBeyondCapacity, kFirstChunk}}});
    all.push_back({"a group name of 64 characters",
                   model({chunk("SKA0", skPayload(std::string(64, 'g'), {"t"}))}),
                   {{kind::kNameTruncated, kFirstChunk + 12}}});
    {
        Bytes file = fileHeader(0);
        file.raw({'a', 0, 'b', 0});
        all.push_back({"the object name runs to the end of the file",
                       file,
                       {{kind::kStringEndedByEof, 16}, {kind::kWalkEndedEarly, 20}}});
    }
    {
        const Bytes vertices = chunk("SM01", vertexPayload(threeVertices(), 3));
        all.push_back(
            {"a second vertex chunk",
             model({vertices, vertices}),
             {{kind::kRepeatedChunk, kFirstChunk + static_cast<std::int64_t>(vertices.size())}}});
    }
    {
        // One triangle naming vertex 5 of 3; a part naming two faces of one;
        // a part name of 70 bytes.
        const Bytes vertices = chunk("SM01", vertexPayload(threeVertices(), 3));
        const PartRecord wide{"p", 0, 6};
        const PartRecord longName{std::string(70, 'n'), 0, 3};
        const std::int64_t payload = kFirstChunk + static_cast<std::int64_t>(vertices.size()) + 12;
        const std::int64_t triangles =
            payload + static_cast<std::int64_t>(arc0Payload({}, {}).size());
        const std::int64_t firstPart = triangles + 6;
        const std::int64_t secondPart =
            firstPart + static_cast<std::int64_t>(partRecord(wide).size());
        all.push_back({"indices and ranges outside their tables",
                       model({vertices, chunk("ARC0", arc0Payload({{0, 1, 5}}, {wide, longName}))}),
                       {{kind::kMappingIndexOutsideVertices, triangles},
                        {kind::kPartRangeOutsideFaces, firstPart},
                        {kind::kNameTruncated, secondPart}}});
    }
    {
        ColoContent colo;
        colo.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        colo.faces = {{0, 1, 7}};
        all.push_back({"a collision face naming point 7 of 3",
                       model({chunk("COLO", coloPayload(colo))}),
                       {{kind::kCollisionIndexOutsidePoints, kFirstChunk + 12 + 4 + 4 + 36 + 4}}});
    }
    {
        // The file ends inside the second hit box: in its matrix, which
        // leaves its name nothing to deliver, or in its name. Either way one
        // hit box of two lies whole in the file.
        const Bytes file =
            model({chunk("SMHP", smhpPayload({{translationMatrix(0, 0, 0), "box"},
                                              {translationMatrix(1, 0, 0), "second"}}))});
        const std::int64_t secondName = kFirstChunk + 12 + 2 + 48 + 8 + 48;
        all.push_back({"the file ends inside a hit box's matrix",
                       truncated(file, static_cast<std::size_t>(secondName - 28)),
                       {{kind::kRecordsNotDelivered, kFirstChunk}}});
        all.push_back(
            {"the file ends inside a hit box's name",
             truncated(file, static_cast<std::size_t>(secondName + 4)),
             {{kind::kStringEndedByEof, secondName}, {kind::kRecordsNotDelivered, kFirstChunk}}});
    }
    {
        // A second ARC0 skips far past the end of the file to its one
        // triangle, so the row with vertex 5 of 3 is the first chunk's; the
        // finding names the second chunk, whose count the row answers to.
        const Bytes vertices = chunk("SM01", vertexPayload(threeVertices(), 3));
        const Bytes first = chunk("ARC0", arc0Payload({{0, 1, 5}}, {}));
        Arc0Counts far;
        far.firstSkipped = 1 << 24;
        far.triangleIndexCount = 3;
        all.push_back(
            {"a mapping row left by an earlier ARC0",
             model({vertices, first, chunk("ARC0", arc0Head(far))}),
             {{kind::kMappingIndexOutsideVertices,
               kFirstChunk + static_cast<std::int64_t>(vertices.size() + first.size())}}});
    }
    {
        // The same for collision faces: the second COLO promises three faces
        // and the file ends after its first, so the third is the first COLO's.
        ColoContent earlier;
        earlier.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        earlier.faces = {{0, 1, 2}, {0, 1, 2}, {0, 1, 7}};
        ColoContent later = earlier;
        later.faces = {{0, 1, 2}};
        later.faceCount = 3;
        const Bytes first = chunk("COLO", coloPayload(earlier));
        all.push_back({"a collision face left by an earlier COLO",
                       model({first, chunk("COLO", coloPayload(later))}),
                       {{kind::kCollisionIndexOutsidePoints,
                         kFirstChunk + static_cast<std::int64_t>(first.size())}}});
    }
    {
        // The walk ends at a position outside 0 to 2^31 - 1: the finding
        // names the size or offset field that sent it there.
        constexpr std::int64_t kFirstChunkOffsetField = 12;
        Bytes far = fileHeader(0x7FFFFFF8);
        far.append(headerStrings("a", "b", "c"));
        all.push_back({"a first chunk offset beyond 2^31 - 1",
                       far,
                       {{kind::kWalkEndedEarly, kFirstChunkOffsetField},
                        {kind::kChunkOutsideFile, kFirstChunkOffsetField}}});
        all.push_back({"a chunk size that sends the walk below 0",
                       model({chunkWithSize("ABCD", -100, Bytes().u32(0))}),
                       {{kind::kWalkEndedEarly, kFirstChunk}}});
    }
    return all;
}

TEST(InspectorFindings, EachKindAtItsPosition) {
    std::set<std::string_view> seen;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const inspector::Inspection inspection =
            inspector::inspectImage(std::span<const std::uint8_t>(c.file.data));
        ASSERT_TRUE(inspection.magicValid);
        EXPECT_EQ(inspection.verdict(), inspector::Verdict::damaged);
        std::string found;
        for (const inspector::Finding& f : inspection.findings) {
            found +=
                std::string(f.kind) + " at " + std::to_string(f.position) + ": " + f.detail + "\n";
        }
        for (const Expected& e : c.expected) {
            const bool present =
                std::any_of(inspection.findings.begin(), inspection.findings.end(),
                            [&](const inspector::Finding& f) {
                                return f.kind == e.kind &&
                                       (e.position == kAnyPosition || f.position == e.position);
                            });
            EXPECT_TRUE(present) << e.kind << " at " << e.position << " not among:\n" << found;
            seen.insert(e.kind);
        }
        for (const inspector::Finding& f : inspection.findings) {
            EXPECT_TRUE(namesAFilePosition(inspection, f)) << f.kind << " at " << f.position;
        }
        EXPECT_TRUE(std::is_sorted(inspection.findings.begin(), inspection.findings.end(),
                                   [](const inspector::Finding& a, const inspector::Finding& b) {
                                       return a.position < b.position;
                                   }));
    }
    for (const std::string_view k :
         {kind::kWalkEndedEarly, kind::kChunkHeaderCut, kind::kRevisit, kind::kReadBudgetSpent,
          kind::kChunkOutsideFile, kind::kNegativeChunkSize, kind::kChunksOverlap,
          kind::kReadPastChunkEnd, kind::kUnknownId, kind::kUntouchedBytes,
          kind::kRecordsNotDelivered, kind::kNegativeCount, kind::kCountBeyondCapacity,
          kind::kNameTruncated, kind::kStringEndedByEof, kind::kRepeatedChunk,
          kind::kPartRangeOutsideFaces, kind::kMappingIndexOutsideVertices,
          kind::kCollisionIndexOutsidePoints}) {
        EXPECT_TRUE(seen.count(k) == 1) << k << " has no case";
    }
}

TEST(InspectorFindings, WellFormedModelsAreIntact) {
    std::vector<Bytes> files = {generateModel(maximumModelShape(), 7)};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        files.push_back(generateModel(smallModelShape(seed), seed));
    }
    files.push_back(generateModel(randomModelShape(200'000, 3), 3));
    for (const Bytes& file : files) {
        const inspector::Inspection inspection =
            inspector::inspectImage(std::span<const std::uint8_t>(file.data));
        ASSERT_EQ(inspection.verdict(), inspector::Verdict::intact)
            << inspection.findings.front().kind << ": " << inspection.findings.front().detail;
        EXPECT_EQ(inspection.walkEnd, WalkEnd::endOfFile);
        EXPECT_EQ(inspection.endPosition, static_cast<std::int64_t>(file.size()));
    }
}

// A file of many damaged chunks, as a tail of zeros walks: every chunk and
// finding is counted, the first kMaxListed of each are listed, and a finding
// that the last pass makes near the start of the file, after the list was
// first cut, still comes second.
TEST(InspectorFindings, ManyFindingsAreCountedAndTheFirstListed) {
    constexpr std::size_t kListed = inspector::kMaxListed;
    constexpr std::size_t kEmpty = 2 * kListed + 500;  // more than one cut
    // First an unknown chunk whose 4 payload bytes no read touches.
    std::vector<Bytes> chunks = {chunkWithSize("GAP0", 4, Bytes().u32(0))};
    chunks.insert(chunks.end(), kEmpty, chunk("ZZZZ", Bytes()));
    const Bytes file = modelFile("a", "b", "c", chunks);
    const inspector::Inspection inspection =
        inspector::inspectImage(std::span<const std::uint8_t>(file.data));

    ASSERT_EQ(inspection.chunks.size(), kEmpty + 1);
    EXPECT_EQ(inspection.findingCount, kEmpty + 2);
    ASSERT_EQ(inspection.findings.size(), kListed);
    EXPECT_EQ(inspection.findings[0].kind, kind::kUnknownId);
    EXPECT_EQ(inspection.findings[0].position, kFirstChunk);
    EXPECT_EQ(inspection.findings[1].kind, kind::kUntouchedBytes);
    EXPECT_EQ(inspection.findings[1].position, kFirstChunk + 12);
    const std::int64_t firstEmpty = kFirstChunk + 16;
    EXPECT_EQ(inspection.findings.back().position,
              firstEmpty + 12 * static_cast<std::int64_t>(kListed - 3));
    EXPECT_TRUE(std::is_sorted(inspection.findings.begin(), inspection.findings.end(),
                               [](const inspector::Finding& a, const inspector::Finding& b) {
                                   return a.position < b.position;
                               }));

    const std::string text = inspector::textReport("many.bin", inspection);
    EXPECT_NE(text.find("\n  chunks     20501, the first 10000 listed\n"), std::string::npos);
    EXPECT_NE(text.find("\n  findings   20502, the first 10000 listed\n"), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = text.find("  ZZZZ  "); at != std::string::npos;
         at = text.find("  ZZZZ  ", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, kListed - 1);  // GAP0 is the first row
    const auto json = nlohmann::json::parse(inspector::jsonReport("many.bin", inspection));
    EXPECT_EQ(json["chunkCount"], kEmpty + 1);
    EXPECT_EQ(json["chunks"].size(), kListed);
    EXPECT_EQ(json["findingCount"], kEmpty + 2);
    EXPECT_EQ(json["findings"].size(), kListed);
    EXPECT_EQ(inspection.verdict(), inspector::Verdict::damaged);

    // Exactly as many as are listed: nothing is left out.
    const std::vector<Bytes> fewer(kListed, chunk("ZZZZ", Bytes()));
    const Bytes full = modelFile("a", "b", "c", fewer);
    const inspector::Inspection all =
        inspector::inspectImage(std::span<const std::uint8_t>(full.data));
    EXPECT_EQ(all.findings.size(), kListed);
    const std::string fullText = inspector::textReport("full.bin", all);
    EXPECT_NE(fullText.find("\n  chunks     10000\n"), std::string::npos);
    EXPECT_NE(fullText.find("\n  findings   10000\n"), std::string::npos);
}

TEST(InspectorFindings, AWrongMagicIsNotAModel) {
    Bytes file = model({});
    file.data[0] = 'X';
    const inspector::Inspection inspection =
        inspector::inspectImage(std::span<const std::uint8_t>(file.data));
    EXPECT_FALSE(inspection.magicValid);
    EXPECT_EQ(inspection.store, nullptr);
    EXPECT_EQ(inspection.verdict(), inspector::Verdict::notAModel);
}

}  // namespace
}  // namespace grelvin
