// Writes a small corpus of binary model files into a directory: every chunk
// kind, repeated and overlapping chunks, odd counts, special float values and
// files cut short. The Windows leg converts them with both builds and compares
// the outputs byte for byte.
//
//   write_test_models DIRECTORY
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/collision_payloads.h"
#include "support/discarded_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace grelvin::testing;

// A deterministic generator, so that the corpus is the same on every run.
struct Sequence {
    std::uint64_t state;

    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33U);
    }
    std::uint32_t below(std::uint32_t limit) { return next() % limit; }
    float within(float limit) {
        const auto steps = static_cast<float>(below(2000001U)) - 1000000.0F;
        return steps / 1000000.0F * limit;
    }
};

struct Vertex {
    float x, y, z, u, v;
};

// The vertex chunks of this corpus: the unused value 7, the spare bytes the
// words 0xDEADBEEF, 1 and 2, and every index record (0, 1, 2).
Bytes vertexChunkPayload(const std::vector<Vertex>& vertices, std::uint16_t meshIndexCount) {
    VertexChunkContent content{.unused = 7, .meshIndexCount = meshIndexCount};
    for (const Vertex& vertex : vertices) {
        content.vertices.push_back({.x = vertex.x,
                                    .y = vertex.y,
                                    .z = vertex.z,
                                    .u = vertex.u,
                                    .v = vertex.v,
                                    .spare = spareWords(0xDEADBEEF, 1, 2)});
    }
    content.indexRecords.assign(meshIndexCount / 3U, {0, 1, 2});
    return vertexPayload(content);
}

// The ARC0 chunks of this corpus: the leading words 0x11111111 times their
// place, all three skipped arrays present, and every part's unused words 10,
// 20, 30 and trailing word -1.
struct PartSpan {
    std::string name;
    std::int32_t firstIndex;
    std::int32_t indexCount;
};

Bytes arc0Payload(const std::vector<std::int16_t>& corners, const std::vector<PartSpan>& parts) {
    Arc0Content content{
        .firstSkipped = 1, .secondSkipped = 2, .thirdSkipped = 3, .corners = corners};
    for (std::uint32_t i = 0; i < content.unused.leading.size(); ++i) {
        content.unused.leading[i] = 0x11111111U * i;
    }
    content.unused.head = 0;
    for (const PartSpan& part : parts) {
        content.parts.push_back({.name = part.name,
                                 .firstIndex = part.firstIndex,
                                 .indexCount = part.indexCount,
                                 .unused = {10, 20, 30},
                                 .trailing = -1});
    }
    return grelvin::testing::arc0Payload(content);
}

std::vector<PointRecord> pointsOf(const std::vector<Vertex>& vertices) {
    std::vector<PointRecord> points;
    for (const Vertex& vertex : vertices) {
        points.push_back({vertex.x, vertex.y, vertex.z});
    }
    return points;
}

// The COLO chunks of this corpus: the leading word 0xCAFEF00D; the corners
// three to a face.
Bytes collisionPayload(const std::vector<Vertex>& points,
                       const std::vector<std::int16_t>& corners) {
    ColoContent content{.points = pointsOf(points), .leading = 0xCAFEF00D};
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        content.faces.push_back({corners[i], corners[i + 1], corners[i + 2]});
    }
    return coloPayload(content);
}

// The chunks that are read and discarded, MCZ0 cut to half a word, and an id
// without a handler.
std::vector<Bytes> discardedChunks() {
    const Bytes words = wordsPayload({1, 2, 3});
    return {chunk("EDTR", words),
            chunk("CHER", cherPayload(5)),
            chunk("SMED", smedPayload(1)),
            chunk("MCA0", words),
            chunk("MCZ0", truncated(wordsPayload({1}), 2)),
            chunk("XYZW", words)};
}

std::vector<Bytes> boxChunks() {
    const std::vector<Vertex> corners = {{-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, 1, -1, 1, 1},
                                         {-1, 1, -1, 0, 1},  {-1, -1, 1, 0, 0}, {1, -1, 1, 1, 0},
                                         {1, 1, 1, 1, 1},    {-1, 1, 1, 0, 1}};
    const std::vector<std::int16_t> triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7,
                                                 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6,
                                                 1, 2, 6, 1, 6, 5, 0, 3, 7, 0, 7, 4};
    std::vector<Bytes> chunks = discardedChunks();
    chunks.push_back(chunk("SKA0", skPayload("hull", {"steel", "glass", "decal_01"})));
    chunks.push_back(chunk("SKC0", skPayload("night", {"steel_dark"})));
    chunks.push_back(chunk("SMRT", vertexChunkPayload(corners, 36)));
    chunks.push_back(chunk("ARC0", arc0Payload(triangles, {{"body", 0, 24}, {"lid", 24, 12}})));
    chunks.push_back(chunk("COLO", collisionPayload(corners, triangles)));
    chunks.push_back(chunk(
        "SMHP", smhpPayload({{{0.5F, 0, 0, 0, 2, 0, 0, 0, 1.25F, 10, -20, 0.125F}, "COLLISION"},
                             {translationMatrix(3, 4, 5), "door"},
                             {{0, 1, 0, -1, 0, 0, 0, 0, 1, 0.1F, 0.2F, 0.3F}, "hatch"}})));
    return chunks;
}

Bytes boxModel() {
    return modelFile("box", "crate with lid", "corpus", boxChunks());
}

// Values whose general float form takes every path: zeros, sub-normals, the
// largest finite value, infinities, NaNs, and the switches between fixed and
// exponent forms.
Bytes floatFormsModel() {
    const std::uint32_t bits[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000,
                                  0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000,
                                  0xFFC00001, 0x3DCCCCCD, 0x49742400, 0x49742410, 0x38D1B717,
                                  0x38D1B718, 0x3F7FFFFF, 0x3F800001, 0x4B000001, 0xBEAAAAAB};
    const std::size_t count = std::size(bits);
    VertexChunkContent vertices{.meshIndexCount = 9};
    for (std::size_t i = 0; i < count; ++i) {
        const float a = std::bit_cast<float>(bits[i]);
        const float b = std::bit_cast<float>(bits[(i + 7) % count]);
        const float c = std::bit_cast<float>(bits[(i + 13) % count]);
        vertices.vertices.push_back({.x = a, .y = b, .z = c, .u = c, .v = a});
    }
    std::vector<Vertex> points;
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        points.push_back({std::bit_cast<float>(bits[i]), std::bit_cast<float>(bits[i + 1]),
                          std::bit_cast<float>(bits[i + 2]), 0, 0});
    }
    Bytes file =
        modelFile("floats", "every form", "corpus",
                  {chunk("SM02", vertexPayload(vertices)),
                   chunk("ARC0", arc0Payload({0, 1, 2, 3, 4, 5, 6, 7, 8}, {{"all", 0, 9}})),
                   chunk("COLO", collisionPayload(points, {0, 1, 2, 2, 3, 4})),
                   chunk("SMHP", smhpPayload({{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "Collision"},
                                              {{1e30F, -1e-30F, 3.4e38F, 0, 1, 0, 1.17549435e-38F,
                                                0, 1, 123456.789F, -0.000123F, 7e-45F},
                                               "far"}}))});
    return file;
}

// Chunks of one kind more than once, counts that shrink, odd corner counts,
// long and negative name lengths, negative and out-of-range indices.
Bytes overlappingModel() {
    std::vector<Vertex> many;
    std::vector<Vertex> few;
    for (int i = 0; i < 12; ++i) {
        const auto f = static_cast<float>(i);
        many.push_back({f, f * 0.5F, -f, f / 12.0F, 1.0F - f / 12.0F});
    }
    for (int i = 0; i < 5; ++i) {
        const auto f = static_cast<float>(i);
        few.push_back({f + 100.0F, f, f, 0.25F, 0.75F});
    }
    const std::string longName(70, 'n');
    std::vector<Bytes> chunks;
    chunks.push_back(chunk("SM03", vertexChunkPayload(many, 30)));
    chunks.push_back(chunk("SM05", vertexChunkPayload(few, 7)));
    chunks.push_back(
        chunk("ARC0", arc0Payload({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 2, 4, 6, 8, 10},
                                  {{"a", 0, 9}, {"b", 9, 9}, {"c", 3, 30}})));
    // Seven corners: two triangles, the seventh corner read as the part head.
    chunks.push_back(
        chunk("ARC0", arc0Payload({2, 1, 0, -1, 30000, 4, 9}, {{longName, 0, 6}, {"", -3, 2}})));
    chunks.push_back(chunk("SKB0", skPayload("old", {"x", "y", "z"})));
    chunks.push_back(chunk("SKB0", skPayload("new", {"only"})));
    chunks.push_back(chunk("SKA0", skPayload("a", {"line\nbreak", "tab\there"})));
    chunks.push_back(chunk("SKZ0", skPayload("last", {})));
    chunks.push_back(chunk("COLO", collisionPayload(many, {0, 1, 2, 3, 4, 5, 6, 7, 8})));
    chunks.push_back(chunk("COLO", collisionPayload(few, {0, 1, 2, -1, 4, 3})));
    chunks.push_back(chunk("SMHP", smhpPayload({{translationMatrix(1, 2, 3), "Collision"},
                                                {translationMatrix(4, 5, 6), "a"},
                                                {translationMatrix(7, 8, 9), "b"}})));
    chunks.push_back(chunk("SMHP", smhpPayload({{translationMatrix(-1, -2, -3), "collisioN"},
                                                {translationMatrix(0.5F, 0.25F, 0.125F), "c"}})));
    // A chunk whose size says less than its payload holds, and a gap.
    chunks.push_back(chunkWithSize("EDTR", 6, wordsPayload({1, 2})));
    chunks.push_back(Bytes().u16(0));
    chunks.push_back(chunk("CHER", Bytes()));
    return modelFile("overlap", "chunks \x01\x7F\xFF again", "corpus", chunks);
}

// A model with counts large enough to take the output through many buffer
// flushes, drawn from a fixed seed.
Bytes largeModel() {
    Sequence random{20240601};
    std::vector<Vertex> vertices;
    for (int i = 0; i < 6000; ++i) {
        vertices.push_back({random.within(2000), random.within(2000), random.within(50),
                            random.within(1), random.within(1)});
    }
    std::vector<std::int16_t> corners;
    for (int i = 0; i < 9000 * 3; ++i) {
        corners.push_back(static_cast<std::int16_t>(random.below(6000)));
    }
    std::vector<PartSpan> parts;
    for (int p = 0; p < 30; ++p) {
        parts.push_back({"part" + std::to_string(p), p * 900, 900});
    }
    std::vector<Bytes> chunks;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::vector<std::string> textures;
        const std::uint32_t textureCount = 1 + random.below(6);
        for (std::uint32_t t = 0; t < textureCount; ++t) {
            textures.push_back(std::string(1, letter) + "_tex" + std::to_string(t));
        }
        chunks.push_back(chunk(std::string("SK") + letter + "0", skPayload("group", textures)));
    }
    chunks.push_back(chunk("SM01", vertexChunkPayload(vertices, 60000)));
    chunks.push_back(chunk("ARC0", arc0Payload(corners, parts)));
    std::vector<Vertex> points(vertices.begin(), vertices.begin() + 1500);
    std::vector<std::int16_t> collisionCorners;
    for (int i = 0; i < 2000 * 3; ++i) {
        collisionCorners.push_back(static_cast<std::int16_t>(random.below(1500)));
    }
    chunks.push_back(chunk("COLO", collisionPayload(points, collisionCorners)));
    std::vector<HitBoxEntry> boxes;
    for (int b = 0; b < 32; ++b) {
        HitBoxMatrix matrix;
        for (std::size_t m = 0; m < matrix.size(); ++m) {
            matrix[m] = random.within(m < 9 ? 1.0F : 500.0F);
        }
        boxes.push_back({matrix, b == 0 ? "Collision" : "box" + std::to_string(b)});
    }
    chunks.push_back(chunk("SMHP", smhpPayload(boxes)));
    chunks.push_back(discardedChunks()[2]);
    return modelFile("large", "generated", "corpus", chunks);
}

// Files that end inside a chunk, inside a string, or right after the header.
std::vector<std::pair<std::string, Bytes>> damagedModels(const Bytes& whole) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const std::size_t cut : {std::size_t{16}, std::size_t{23}, whole.size() / 3,
                                  whole.size() / 2 + 1, whole.size() - 5}) {
        files.emplace_back("cut_" + std::to_string(cut), truncated(whole, cut));
    }
    // A chunk area that starts inside the strings, and one after a gap that
    // is never read.
    Bytes early = fileHeader(4);
    early.append(headerStrings("early", "start", "corpus"));
    const Bytes strings = headerStrings("gap", "", "");
    Bytes gap = fileHeader(static_cast<std::int32_t>(strings.size()) + 200);
    gap.append(strings).zeros(200);
    for (const Bytes& c : boxChunks()) {
        early.append(c);
        gap.append(c);
    }
    files.emplace_back("early_start", early);
    files.emplace_back("gap_start", gap);
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_test_models DIRECTORY\n", stderr);
        return 2;
    }
    const fs::path directory = argv[1];
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    std::vector<std::pair<std::string, Bytes>> models = {
        {"empty", modelFile("empty", "", "")},
        {"box", boxModel()},
        {"float_forms", floatFormsModel()},
        {"overlapping", overlappingModel()},
        {"large", largeModel()},
        {"long_strings", modelFile(std::string(3000, 'o'), std::string(2000, 'i'),
                                   std::string(1000, 'a'), boxChunks())},
    };
    for (auto& damaged : damagedModels(overlappingModel())) {
        models.push_back(std::move(damaged));
    }
    for (const auto& [name, bytes] : models) {
        if (!writeFile(directory / (name + ".bin"), bytes)) {
            std::fprintf(stderr, "cannot write %s.bin in %s\n", name.c_str(), argv[1]);
            return 1;
        }
    }
    std::printf("%zu models written to %s\n", models.size(), argv[1]);
    return 0;
}
