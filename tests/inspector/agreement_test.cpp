// What the inspector reports agrees with what the converter makes of the
// same file: the JSON's store members equal the converter's own store, the
// text model file has the lines those counts call for, and where each
// decoder reports its chunk's layout ends is where its reads ended.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "conversion/convert_model.h"
#include "inspector/corpus.h"
#include "inspector/findings.h"
#include "inspector/inspection.h"
#include "inspector/json_report.h"
#include "model/latin1_text.h"

namespace grelvin {
namespace {

using inspector::inspectImage;
using inspector::Inspection;

// Lines of the text model file by object and section, counted as the text
// streams by. Material lines are counted by their ending, so that a name
// holding a line feed still counts once.
struct SectionCounts {
    std::size_t objects = 0;
    std::size_t mainPoints = 0;
    std::size_t mainMappings = 0;
    std::size_t mainMaterials = 0;
    std::size_t commentedMaterials = 0;
    std::size_t collisionPoints = 0;
    std::size_t mainPartLines = 0;       // one per face a part lists
    std::size_t collisionFaceLines = 0;  // the Collision object's PARTS
    bool collisionObject = false;

    enum class Section { none, materials, points, parts, mappings };
    Section section = Section::none;
    bool inMain = false;
    bool inCollision = false;
    bool afterMaterials = false;
    bool commentedOpen = false;   // a commented material not ended yet
    std::array<char, 20> head{};  // the line's first bytes other than CR
    std::size_t headSize = 0;
    std::array<char, 16> tail{};  // its last bytes other than CR, at the end
    std::size_t tailSize = 0;

    void endLine() {
        const std::string_view first(head.data(), headSize);
        const std::string_view last(tail.data() + (tail.size() - tailSize), tailSize);
        const auto starts = [&](std::string_view prefix) { return first.starts_with(prefix); };
        const bool material = last.ends_with(",TRANSP 0;") || last.ends_with(",TRANSP 50;");
        if (starts("BEGIN \"")) {
            ++objects;
            inMain = objects == 1;
            inCollision = first == "BEGIN \"Collision\"";
            collisionObject = collisionObject || inCollision;
            section = Section::none;
        } else if (first == "MATERIALS{") {
            section = Section::materials;
        } else if (first == "POINTS{") {
            section = Section::points;
            afterMaterials = false;
        } else if (first == "PARTS{") {
            section = Section::parts;
        } else if (first == "PART_MAPPINGS{") {
            section = Section::mappings;
        } else if (first == "}") {
            afterMaterials = section == Section::materials;
            section = Section::none;
        } else if (section == Section::materials && material) {
            ++mainMaterials;
        } else if (afterMaterials && inMain && (starts("//") || commentedOpen)) {
            // A texture name with a line feed spreads a commented material
            // over several lines: it counts once, at the line that ends it.
            commentedOpen = !material;
            commentedMaterials += material ? 1U : 0U;
        } else if (section == Section::points && inMain) {
            ++mainPoints;
        } else if (section == Section::points && inCollision) {
            ++collisionPoints;
        } else if (section == Section::mappings && inMain) {
            ++mainMappings;
        } else if (section == Section::parts && inMain) {
            ++mainPartLines;
        } else if (section == Section::parts && inCollision) {
            ++collisionFaceLines;
        }
        headSize = 0;
        tailSize = 0;
    }

    // A line's bytes other than CR: the first 20 go to head, the last 16 to
    // tail. The text comes a line at a time, not byte by byte: a small input
    // may lawfully ask for millions of lines.
    void add(const char* begin, const char* end) {
        std::size_t size = headSize;  // a local: the stores of chars may alias a member
        for (const char* p = begin; p != end && size < head.size(); ++p) {
            if (*p != '\r') {
                head[size++] = *p;
            }
        }
        headSize = size;
        // The piece's last bytes, from the back; the tail so far moves in
        // front of them when the piece has too few.
        std::array<char, 16> last{};
        std::size_t n = 0;
        for (const char* p = end; p != begin && n < last.size();) {
            --p;
            if (*p != '\r') {
                ++n;
                last[last.size() - n] = *p;
            }
        }
        const std::size_t keep = std::min(tailSize, tail.size() - n);
        std::memmove(tail.data() + (tail.size() - keep - n), tail.data() + (tail.size() - keep),
                     keep);
        std::memcpy(tail.data() + (tail.size() - n), last.data() + (last.size() - n), n);
        tailSize = keep + n;
    }

    void take(const char* data, std::size_t size) {
        const char* const end = data + size;
        while (data != end) {
            const auto* newline = static_cast<const char*>(
                std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
            add(data, newline != nullptr ? newline : end);
            if (newline == nullptr) {
                return;
            }
            endLine();
            data = newline + 1;
        }
    }
};

SectionCounts countSections(std::span<const std::uint8_t> image) {
    SectionCounts counts;
    const OutputSink sink{&counts, [](void* context, const char* data, std::size_t size) {
                              static_cast<SectionCounts*>(context)->take(data, size);
                              return true;
                          }};
    EXPECT_EQ(convertModel(image, "in.bin", sink), ConversionStatus::converted);
    return counts;
}

// The faces part `part` lists: its corner range as faces, clipped to the
// face table.
std::size_t listedFaces(const Part& part, std::size_t faceTableSize) {
    const std::int64_t first = std::max<std::int64_t>(part.firstIndex / 3, 0);
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(part.firstIndex) +
                                               static_cast<std::uint32_t>(part.indexCount));
    const std::int64_t last =
        std::min<std::int64_t>(sum / 3, static_cast<std::int64_t>(faceTableSize));
    return last > first ? static_cast<std::size_t>(last - first) : 0;
}

std::size_t walkedTextures(const TextureGroup& group) {
    return group.textureCount <= 0
               ? 0
               : std::min(static_cast<std::size_t>(group.textureCount), group.textures.size());
}

TEST(InspectorAgreement, StoreCountsAndTextLinesMatchTheConverter) {
    for (const testing::CorpusFile& file : testing::inspectorCorpus()) {
        SCOPED_TRACE(file.name);
        const std::span<const std::uint8_t> image(file.bytes);
        auto converted = std::make_unique<ModelStore>();
        const bool model = readModelImage(image, *converted);
        const Inspection inspection = inspectImage(image);
        const auto json = nlohmann::json::parse(jsonReport(file.name, inspection));
        ASSERT_EQ(json["magicValid"], model);
        if (!model) {
            EXPECT_FALSE(json.contains("store"));
            continue;
        }
        const ModelStore& store = *converted;
        const auto& reported = json["store"];
        EXPECT_EQ(reported["vertexCount"], store.vertexCount);
        EXPECT_EQ(reported["meshFaceCount"], store.meshFaceCount);
        EXPECT_EQ(reported["partCount"], store.partCount);
        EXPECT_EQ(reported["groupLimit"], store.groupLimit);
        EXPECT_EQ(reported["collisionPointCount"], store.collisionPointCount);
        EXPECT_EQ(reported["collisionFaceCount"], store.collisionFaceCount);
        EXPECT_EQ(reported["hitBoxCount"], store.hitBoxCount);
        ASSERT_EQ(reported["textureCounts"].size(), kTextureGroupCount);
        for (std::size_t g = 0; g < kTextureGroupCount; ++g) {
            EXPECT_EQ(reported["textureCounts"][g], store.textureGroups[g].textureCount);
        }

        const SectionCounts text = countSections(image);
        EXPECT_EQ(text.mainPoints, clampCount(store.vertexCount, store.vertices));
        EXPECT_EQ(text.mainMappings, clampCount(store.meshFaceCount, store.faces));
        EXPECT_EQ(text.mainMaterials, walkedTextures(store.textureGroups[0]) +
                                          (store.collisionPointCount != 0 ? 1 : 0));
        std::size_t commented = 0;
        const std::size_t groupEnd =
            store.groupLimit <= 1
                ? 1
                : std::min(static_cast<std::size_t>(store.groupLimit), kTextureGroupCount);
        for (std::size_t g = 1; g < groupEnd; ++g) {
            commented += walkedTextures(store.textureGroups[g]);
        }
        EXPECT_EQ(text.commentedMaterials, commented);
        EXPECT_EQ(text.collisionObject, store.collisionPointCount != 0);
        EXPECT_EQ(text.collisionPoints,
                  store.collisionPointCount != 0
                      ? clampCount(store.collisionPointCount, store.collisionPoints)
                      : 0);
        // The part and collision face counts the inspector reports, against
        // the lines the text has for them.
        const auto partCount = reported["partCount"].get<std::int32_t>();
        const std::size_t partLimit =
            partCount <= 0 ? 0 : std::min(static_cast<std::size_t>(partCount), kPartCapacity);
        std::size_t partLines = 0;
        for (std::size_t p = 0; p < partLimit; ++p) {
            partLines += listedFaces(store.parts[p], store.faces.size());
        }
        EXPECT_EQ(text.mainPartLines, partLines);
        EXPECT_EQ(text.collisionFaceLines,
                  text.collisionObject
                      ? clampCount(reported["collisionFaceCount"].get<std::int32_t>(),
                                   store.collisionFaces)
                      : 0);
        const std::size_t hitBoxes = clampCount(store.hitBoxCount, store.hitBoxes);
        EXPECT_EQ(text.objects,
                  1 + (text.collisionObject ? 1 : 0) + (hitBoxes > 1 ? hitBoxes - 1 : 0));
    }
}

TEST(InspectorAgreement, EachChunkLayoutEndsWhereItsHandlerStopped) {
    for (const testing::CorpusFile& file : testing::inspectorCorpus()) {
        SCOPED_TRACE(file.name);
        const std::span<const std::uint8_t> image(file.bytes);
        const Inspection inspection = inspectImage(image);
        for (const inspector::ChunkRecord& chunk : inspection.chunks) {
            SCOPED_TRACE("chunk at " + std::to_string(chunk.position));
            const inspector::ChunkExtent extent = inspector::chunkExtent(image, chunk);
            EXPECT_EQ(extent.end, chunk.readEnd);
            // A cut chunk is one whose handler ran into the end of the file.
            if (extent.cut) {
                EXPECT_EQ(chunk.readEnd, image.size());
            }
        }
    }
}

TEST(InspectorJson, EveryCorpusFileGivesOneLineWithTheDocumentedMembers) {
    for (const testing::CorpusFile& file : testing::inspectorCorpus()) {
        SCOPED_TRACE(file.name);
        const Inspection inspection = inspectImage(std::span<const std::uint8_t>(file.bytes));
        const std::string line = inspector::jsonReport(file.name, inspection);
        ASSERT_EQ(line.find('\n'), std::string::npos);
        const auto json = nlohmann::json::parse(line);
        for (const char* member : {"path", "magicValid", "objectName", "infoString", "authorName",
                                   "chunkCount", "chunks", "findingCount", "findings"}) {
            EXPECT_TRUE(json.contains(member)) << member;
        }
        EXPECT_EQ(json["chunkCount"], inspection.chunks.size());
        EXPECT_EQ(json["findingCount"], inspection.findingCount);
        EXPECT_EQ(json["chunks"].size(), inspection.chunks.size());
        for (std::size_t i = 0; i < inspection.chunks.size(); ++i) {
            const auto& chunk = json["chunks"][i];
            EXPECT_EQ(chunk["position"], inspection.chunks[i].position);
            EXPECT_EQ(chunk["size"], inspection.chunks[i].header.size);
            EXPECT_EQ(chunk["handled"], inspection.chunks[i].handler != nullptr);
            EXPECT_EQ(chunk["id"],
                      utf8FromLatin1(inspector::chunkIdBytes(inspection.chunks[i].header.id)));
        }
        for (const auto& finding : json["findings"]) {
            EXPECT_TRUE(finding["kind"].is_string());
            EXPECT_TRUE(finding["position"].is_number_integer());
            EXPECT_TRUE(finding["detail"].is_string());
        }
        for (const inspector::Finding& finding : inspection.findings) {
            EXPECT_TRUE(testing::namesAFilePosition(inspection, finding))
                << finding.kind << " at " << finding.position << " in a file of "
                << inspection.fileSize << " bytes";
        }
        EXPECT_EQ(json["findings"].size(), inspection.findings.size());
    }
}

// Stored 8-bit text and ids become the characters of the same codes.
TEST(InspectorJson, BytesFromHalfWayUpBecomeTheCharactersOfTheSameCode) {
    testing::Bytes file = testing::modelFile("caf\xE9", "\x7F", "\xFF", {});
    file.append(testing::chunk(std::string_view("\x00\xC4Z1", 4), testing::Bytes().u32(0)));
    const Inspection inspection = inspectImage(std::span<const std::uint8_t>(file.data));
    const auto json =
        nlohmann::json::parse(inspector::jsonReport("d\xC3\xA9j\xC3\xA0 \xFF.bin", inspection));
    // The path is the system's UTF-8; a byte that is not becomes U+FFFD.
    EXPECT_EQ(json["path"], "d\u00E9j\u00E0 \uFFFD.bin");
    EXPECT_EQ(json["objectName"], "caf\u00E9");
    EXPECT_EQ(json["infoString"], "\x7F");
    EXPECT_EQ(json["authorName"], "\u00FF");
    EXPECT_EQ(json["chunks"][0]["id"], std::string(1, '\0') + "\u00C4Z1");
    EXPECT_EQ(json["chunks"][0]["handled"], false);
}

}  // namespace
}  // namespace grelvin
