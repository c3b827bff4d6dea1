// Writes the seed corpora of the fuzz targets: small binary model files that
// reach every chunk kind, cut short at telling places and with odd counts
// (fuzz/corpus/convert/), and bit patterns of telling floats and doubles
// (fuzz/corpus/float/). The committed corpora are this tool's output:
//
//   write_fuzz_corpus fuzz/corpus
//
// Every file is small, so that a fuzz run starts from all of them at once.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "support/collision_payloads.h"
#include "support/discarded_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace grelvin::testing;

// One seed file: name is the file name inside the target directory and bytes are its whole
// content, so names within one corpus must differ or two seeds would share a path.
struct Seed {
    std::string name;
    Bytes bytes;
};

// Three triangles, the last with corner -1, split into two parts that cover index ranges 0 to 5
// and 6 to 8, nine corners in all.
Bytes smallMesh() {
    return arc0Payload({{0, 1, 2}, {2, 1, 3}, {3, -1, 0}},
                       {{.name = "hull", .firstIndex = 0, .indexCount = 6},
                        {.name = "fin", .firstIndex = 6, .indexCount = 3}});
}

// Four vertices that include negative zero, a subnormal (-1e-40), a value near the float maximum
// (3e38) and numbers with many significant digits.
Bytes smallVertices() {
    return vertexPayload({{1.0F, -2.5F, 0.25F, 0.5F, 0.25F},
                          {0.1F, 12345.6F, -0.0F, 1.0F, 0.0F},
                          {1e-5F, 3e38F, -1e-40F, 0.0F, 1.0F},
                          {1234567.0F, 0.333333F, 99999.95F, 0.75F, 0.125F}},
                         9);
}

// Three points and two faces, the second of which names point -1.
Bytes collision() {
    return coloPayload(
        {.points = {{1, 2, 3}, {-1, 0.5F, 2}, {0, 0, -4}}, .faces = {{0, 1, 2}, {2, 1, -1}}});
}

// Three hit boxes: the first named "Collision", the second built with a four-argument
// translationMatrix, the third with a translation of 1e20.
Bytes hitBoxes() {
    return smhpPayload({{translationMatrix(10, 0, 0), "Collision"},
                        {translationMatrix(1, 2, 3, 10), "door"},
                        {translationMatrix(-4, 0.5F, 1e20F), "hatch"}});
}

// A model with one chunk of every kind that reaches the output, and some that
// are read and discarded.
Bytes fullModel() {
    // Ten chunks in this order, mixing texture, vertex, mesh, collision and hit-box kinds with
    // EDTR, CHER, SMED and MCQ0.
    return modelFile(
        "ship", "v2", "me",
        {chunk("SKA0", skPayload("wall", {"brick", "roof.tga"})),
         chunk("SKC0", skPayload("alt", {"red"})), chunk("EDTR", wordsPayload({1, 2})),
         chunk("SMRT", smallVertices()), chunk("ARC0", smallMesh()), chunk("COLO", collision()),
         chunk("CHER", cherPayload(7)), chunk("SMED", smedPayload(0)),
         chunk("MCQ0", wordsPayload({0})), chunk("SMHP", hitBoxes())});
}

// Each add appends in order; the names become file names under convert/.
std::vector<Seed> convertSeeds() {
    std::vector<Seed> seeds;
    auto add = [&seeds](std::string name, Bytes bytes) {
        seeds.push_back({std::move(name), std::move(bytes)});
    };

    add("empty_model", modelFile("box", "", "me"));
    add("full_model", fullModel());
    // Raw bytes plus seven zeros, not built with fileHeader, so the file does not start with the
    // header the builder writes.
    add("wrong_magic", Bytes().raw("1FFE0FNIx").zeros(7));
    // A header that announces offset 0 and has no strings or chunks after it.
    add("header_only", fileHeader(0));

    // One file per chunk kind and id family.
    add("arc0", modelFile("m", "", "", {chunk("ARC0", smallMesh())}));
    // The same vertex payload under six ids gives seeds named vertices_SM01 through vertices_SMRT.
    for (const char* id : {"SM01", "SM02", "SM03", "SM04", "SM05", "SMRT"}) {
        add(std::string("vertices_") + id, modelFile("m", "", "", {chunk(id, smallVertices())}));
    }
    // The middle texture chunk has an empty group name and no textures.
    add("textures_a_b_z",
        modelFile("m", "", "",
                  {chunk("SKA0", skPayload("x", {"a", "b", "c"})), chunk("SKB0", skPayload("", {})),
                   chunk("SKZ0", skPayload("zz", {"last"}))}));
    add("colo", modelFile("m", "", "", {chunk("COLO", collision())}));
    add("smhp", modelFile("m", "", "", {chunk("SMHP", hitBoxes())}));
    // Discarded chunk kinds with empty or zero-filled payloads, plus SM00, an id outside the
    // vertex list above.
    add("discarded", modelFile("m", "", "",
                               {chunk("EDTR", Bytes().zeros(6)), chunk("CHER", Bytes()),
                                chunk("SMED", smedPayload(2)), chunk("MCA0", Bytes().zeros(3)),
                                chunk("MCZ0", Bytes().zeros(8)), chunk("SM00", Bytes().zeros(4))}));

    // Odd counts.
    Arc0Content manyParts{
        .corners = cornersOf({{0, 1, 2}, {1, 2, 3}}), .triangleIndexCount = 7, .partCount = 70};
    // For p = 0, 1, 2 this gives names of 0, 70 and 140 'n' characters, first indices -2, 1 and 4,
    // and 400000 indices each, far beyond the six corners present; the announced counts (7
    // indices, 70 parts) also disagree with what follows.
    for (int p = 0; p < 3; ++p) {
        manyParts.parts.push_back({.name = std::string(static_cast<std::size_t>(70 * p), 'n'),
                                   .firstIndex = -2 + 3 * p,
                                   .indexCount = 400000});
    }
    // Announces a 200-byte name while only the three characters "neg" are written.
    manyParts.parts.push_back({.name = "neg", .firstIndex = 0, .indexCount = 3, .nameLength = 200});
    add("arc0_odd_counts", modelFile("m", "", "", {chunk("ARC0", arc0Payload(manyParts))}));

    // Skipped-array counts 1, 2 and 3 with negative index and part counts.
    add("arc0_skipped_arrays", modelFile("m", "", "",
                                         {chunk("ARC0", arc0Payload({.firstSkipped = 1,
                                                                     .secondSkipped = 2,
                                                                     .thirdSkipped = 3,
                                                                     .triangleIndexCount = -3,
                                                                     .partCount = -1}))}));

    // The header announces 40 payload bytes but the payload is cut to 38, and the single default
    // vertex comes with an index count of 65535.
    add("vertices_k_max",
        modelFile("m", "", "",
                  {chunkWithSize("SM01", 40,
                                 truncated(vertexPayload({.vertices = {VertexRecord{}},
                                                          .meshIndexCount = 65535}),
                                           38))}));
    // Two vertex chunks and an ARC0 chunk whose only triangle uses corner 3 three times, in one
    // file.
    add("two_vertex_chunks", modelFile("m", "", "",
                                       {chunk("SM03", smallVertices()),
                                        chunk("SMRT", vertexPayload({{5, 5, 5, 0.5F, 0.5F}}, 30)),
                                        chunk("ARC0", arc0Payload({{3, 3, 3}}, {}))}));
    // Announces 65535 textures while one is given.
    add("textures_announced_many",
        modelFile("m", "", "", {chunk("SKA0", skPayload("g", {"t"}, 65535))}));
    // A point count of -5 with no points but one face.
    add("colo_negative_counts",
        modelFile("m", "", "",
                  {chunk("COLO", coloPayload({.faces = {{0, 1, 2}}, .pointCount = -5}))}));
    // A point count of 20000 with only one point written.
    add("colo_promises_more",
        modelFile("m", "", "",
                  {chunk("COLO", coloPayload({.points = {{1, 1, 1}}, .pointCount = 20000}))}));
    // Announces 65535 hit boxes while two are given.
    add("smhp_announces_65535",
        modelFile("m", "", "",
                  {chunk("SMHP", smhpPayload({{translationMatrix(0, 0, 0), "COLLISION"},
                                              {translationMatrix(1, 1, 1), "cube"}},
                                             65535))}));

    // Framing: sizes and offsets that point backwards, into the strings, out
    // of range; chunks that overlap.
    add("chunk_size_minus_12",
        modelFile("m", "", "", {chunkWithSize("EDTR", -12, Bytes().zeros(4))}));
    // A size just below the largest positive 32-bit value, far past the end of the file.
    add("chunk_size_huge",
        modelFile("m", "", "", {chunkWithSize("CHER", 0x7FFFFFF0, cherPayload(1))}));
    // Two chunks of size 0 with empty payloads come right before a normal texture chunk.
    add("chunks_overlap",
        modelFile("m", "", "",
                  {chunkWithSize("SKA0", 0, Bytes()), chunkWithSize("SKB0", 0, Bytes()),
                   chunk("SKC0", skPayload("c", {"x", "y"}))}));
    // Header offset -8 followed by the strings and no chunk at all.
    Bytes backwards = fileHeader(-8);
    backwards.append(headerStrings("a", "b", "c"));
    add("first_chunk_offset_negative", backwards);
    // Offset 2 with eight characters of strings after it, so the announced start falls inside the
    // header strings.
    Bytes intoStrings = fileHeader(2);
    intoStrings.append(headerStrings("abcdefgh", "", "")).append(chunk("CHER", cherPayload(0)));
    add("first_chunk_offset_into_strings", intoStrings);
    // Only the first eight bytes of an ARC0 chunk header remain.
    add("chunk_header_fragment", modelFile("m", "", "", {truncated(chunk("ARC0", Bytes()), 8)}));
    // Line feeds, a carriage return and double quotes inside the header, group, texture and
    // hit-box names.
    add("line_feeds_in_names",
        modelFile("a\nb\r\n", "\"q\"", "x",
                  {chunk("SKA0", skPayload("g\n", {"t\n"})),
                   chunk("SMHP", smhpPayload({{translationMatrix(0, 0, 0), "c"},
                                              {translationMatrix(0, 0, 0), "d\ne"}}))}));

    // Truncations of the full model: inside the header, the strings, a chunk
    // header and every payload.
    const Bytes full = fullModel();
    // Cuts at or beyond the file length are dropped; a 300-byte model, for example, would skip
    // 300, 420 and 560.
    for (std::size_t size : {7U, 15U, 17U, 25U, 40U, 60U, 90U, 130U, 200U, 300U, 420U, 560U}) {
        if (size < full.size()) {
            add("full_model_cut_" + std::to_string(size), truncated(full, size));
        }
    }
    // Added whatever the list above yields, so every payload's final byte is also missing in one
    // seed.
    add("full_model_cut_last_byte", truncated(full, full.size() - 1));
    return seeds;
}

// Float seeds are four bytes each; double seeds are eight bytes, low word first.
std::vector<Seed> floatSeeds() {
    std::vector<Seed> seeds;
    // The 64-bit pattern is split into two words, low then high: 1.0, pattern 0x3FF0000000000000,
    // becomes the words 0 and 0x3FF00000.
    auto addDouble = [&seeds](const std::string& name, double value) {
        seeds.push_back(
            {"double_" + name,
             Bytes()
                 .u32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value)))
                 .u32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value) >> 32U))});
    };
    auto addFloat = [&seeds](const std::string& name, float value) {
        seeds.push_back({"float_" + name, Bytes().f32(value)});
    };
    // Seeds are named float_0 to float_21 by their place in this list, so inserting a value
    // renames every later seed.
    const float floats[] = {0.0F,
                            -0.0F,
                            1.0F,
                            -2.75F,
                            0.1F,
                            1.0F / 3,
                            12345.599609375F,
                            123456.0F,
                            99999.953125F,
                            999999.5F,
                            1234567.0F,
                            1234565.0F,
                            1.015625F,
                            1e-4F,
                            1e-5F,
                            0.000123456F,
                            3.40282347e38F,
                            1.40129846e-45F,
                            1.17549435e-38F,
                            9.999995e5F,
                            0.5F,
                            100000.0F};
    int index = 0;
    for (const float value : floats) {
        addFloat(std::to_string(index++), value);
    }
    // These patterns are written as words rather than through f32, so the exact bits, NaN payloads
    // included, reach the file.
    seeds.push_back({"float_inf", Bytes().u32(0x7F800000)});
    seeds.push_back({"float_minus_inf", Bytes().u32(0xFF800000)});
    seeds.push_back({"float_ind", Bytes().u32(0xFFC00000)});
    seeds.push_back({"float_qnan", Bytes().u32(0x7FC00001)});
    seeds.push_back({"float_snan", Bytes().u32(0xFF800001)});
    // The largest finite double, the smallest subnormal and the smallest normal.
    addDouble("max", std::numeric_limits<double>::max());
    addDouble("true_min", std::numeric_limits<double>::denorm_min());
    addDouble("min_normal", std::numeric_limits<double>::min());
    addDouble("half_up_boundary", 0.12345650000000001);
    addDouble("carry", 9.9999950000000001e-5);
    addDouble("tenth", 0.1);
    addDouble("e300", 1.2345675e300);
    // Built from two words, low word first, so the double pattern goes in unchanged.
    seeds.push_back({"double_snan", Bytes().u32(1).u32(0x7FF00000)});
    seeds.push_back({"double_minus_ind", Bytes().u32(0).u32(0xFFF80000)});
    return seeds;
}

// Stops at the first file that cannot be written; files written before it stay. create_directories
// without an error_code throws on failure.
bool writeSeeds(const fs::path& directory, const std::vector<Seed>& seeds) {
    fs::create_directories(directory);
    for (const Seed& seed : seeds) {
        if (!writeFile(directory / seed.name, seed.bytes)) {
            std::cerr << "cannot write " << (directory / seed.name).string() << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit code 2 for wrong usage, 1 if any file fails, 0 otherwise; because of the ||, float/ is not
// written when convert/ fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr
            << "usage: write_fuzz_corpus DIRECTORY   (writes DIRECTORY/convert, DIRECTORY/float)\n";
        return 2;
    }
    const fs::path root = argv[1];
    if (!writeSeeds(root / "convert", convertSeeds()) ||
        !writeSeeds(root / "float", floatSeeds())) {
        return 1;
    }
    return 0;
}
