// grelvin-export end to end: the output it derives, the forms, what it
// reports, and that a failure leaves an existing output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "gltf_reading.h"
#include "image/png_encoding.h"
#include "support/bmp_file_builder.h"
#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

using testing::Bytes;
using testing::chunk;
using testing::readFile;
using testing::writeFile;

class ExportCommand : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch;

    std::filesystem::path at(const std::string& name) const { return scratch.path / name; }

    testing::ProcessResult run(const std::vector<std::string>& arguments,
                               const testing::ProcessOptions& options = {}) {
        testing::ProcessResult result =
            testing::runProgram(GRELVIN_EXECUTABLE, arguments, scratch.path, options);
        EXPECT_EQ(result.standardError, "");
        return result;
    }

    // A triangle that names no point, and one texture that is not there.
    static Bytes model() {
        return testing::modelFile(
            "boat", "", "",
            {chunk("SKA0", testing::skPayload("hull", {"planks"})),
             chunk("SMRT",
                   testing::vertexPayload({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, 6)),
             chunk("ARC0", testing::arc0Payload({{0, 1, 2}, {0, 1, 9}}, {{"p", 0, 6}}))});
    }
};

TEST_F(ExportCommand, WritesTheDerivedGlbAndReportsWhatItLeftOut) {
    ASSERT_TRUE(writeFile(at("boat.bin"), model()));
    const testing::ProcessResult result = run({"boat.bin"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput,
              "left out: 1 triangles of \"boat\": a corner names no point of the object\n"
              "left out: texture \"planks.bmp\": not found\n");
    const testing::ReadGltf gltf = testing::readGlb(readFile(at("boat.glb")));
    EXPECT_EQ(testing::primitiveTriangles(gltf, 0, 0).size(), 1U);
}

TEST_F(ExportCommand, TheExtensionChoosesTheForm) {
    ASSERT_TRUE(writeFile(at("boat.bin"), model()));
    ASSERT_EQ(run({"boat.bin", "out.glb"}).exitStatus, 0);
    ASSERT_EQ(run({"boat.bin", "OUT.GLTF"}).exitStatus, 0);
    const testing::ReadGltf binary = testing::readGlb(readFile(at("out.glb")));
    testing::ReadGltf text = testing::readGltfJson(readFile(at("OUT.GLTF")));
    EXPECT_EQ(text.bin, binary.bin);
    text.json["buffers"][0].erase("uri");
    EXPECT_EQ(text.json, binary.json);
    // Textures are looked for in the model's folder, named as given on
    // the command line; no path reaches the file.
    EXPECT_EQ(readFile(at("out.glb")).find(scratch.path.string()), std::string::npos);
}

// A 2 by 2 texture whose top row is red and green and bottom row blue and
// white, so that its orientation shows.
std::vector<std::uint8_t> orientedBmp() {
    testing::BmpPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return testing::bmpFile(picture);
}

// The model's folder first, then --textures in order, in any letter case; the
// image embedded as PNG with its pixels and top row, once however many names
// in whatever letter case lead to its file; textures that are not there or do
// not decode reported, the export still written.
TEST_F(ExportCommand, EmbedsTheTexturesItFinds) {
    const Bytes file = testing::modelFile(
        "boat", "", "",
        {chunk("SKA0", testing::skPayload("hull", {"Planks", "sail", "rope", "missing", "Planks",
                                                   "PLANKS", "SAIL"})),
         chunk("SMRT",
               testing::vertexPayload({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}, 3)),
         chunk("ARC0", testing::arc0Payload({{0, 1, 2}}, {{"p", 0, 3}}))});
    std::filesystem::create_directories(at("models"));
    std::filesystem::create_directories(at("shared"));
    std::filesystem::create_directories(at("other"));
    ASSERT_TRUE(writeFile(at("models/boat.bin"), file));
    const std::vector<std::uint8_t> bmp = orientedBmp();
    const std::string bmpBytes(bmp.begin(), bmp.end());
    ASSERT_TRUE(writeFile(at("models/PLANKS.BMP"), bmpBytes));
    ASSERT_TRUE(writeFile(at("shared/sail.bmp"), std::string_view("not a picture")));
    ASSERT_TRUE(writeFile(at("other/sail.bmp"), bmpBytes));  // the first folder decides
    ASSERT_TRUE(writeFile(at("other/rope.bmp"), bmpBytes));
    const testing::ProcessResult result =
        run({"--textures", "shared", "--textures", "other", "models/boat.bin", "boat.glb"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput,
              "left out: texture \"sail.bmp\": not decodable\n"
              "left out: texture \"missing.bmp\": not found\n"
              "left out: texture \"SAIL.bmp\": not decodable\n");

    const std::string glb = readFile(at("boat.glb"));
    const testing::ReadGltf gltf = testing::readGlb(glb);
    const nlohmann::json& materials = gltf.json["materials"];
    ASSERT_EQ(materials.size(), 7U);
    // Planks, PLANKS (one file) and rope: one image each, a texture per
    // material.
    ASSERT_EQ(gltf.json["images"].size(), 2U);
    EXPECT_EQ(gltf.json["images"][0]["mimeType"], "image/png");
    const auto textureOf = [&](std::size_t material) {
        const nlohmann::json& pbr = materials[material]["pbrMetallicRoughness"];
        return pbr.contains("baseColorTexture")
                   ? gltf.json["textures"][pbr["baseColorTexture"]["index"].get<std::size_t>()]
                              ["source"]
                                  .get<int>()
                   : -1;
    };
    EXPECT_EQ(textureOf(0), 0);
    EXPECT_EQ(textureOf(1), -1);
    EXPECT_EQ(textureOf(2), 1);
    EXPECT_EQ(textureOf(3), -1);
    EXPECT_EQ(textureOf(4), 0);
    EXPECT_EQ(textureOf(5), 0);
    EXPECT_EQ(textureOf(6), -1);
    EXPECT_EQ(materials[1]["name"], "hull2");
    EXPECT_EQ(materials[1]["extras"]["texture"], "sail.bmp");

    const nlohmann::json& view =
        gltf.json["bufferViews"][gltf.json["images"][0]["bufferView"].get<std::size_t>()];
    const std::span<const std::uint8_t> png(gltf.bin.data() + view["byteOffset"].get<std::size_t>(),
                                            view["byteLength"].get<std::size_t>());
    const RgbaImage image = decodePng(png);
    EXPECT_EQ(image.width, 2U);
    EXPECT_EQ(image.height, 2U);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255,  //
                                                       0, 0, 255, 255, 255, 255, 255, 255}));
    // File names only: no folder of the machine in the file.
    for (const char* folder : {"models", "shared", "other"}) {
        EXPECT_EQ(glb.find(folder), std::string::npos) << folder;
    }
}

struct FailureCase {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the first line of standard output
};

TEST_F(ExportCommand, EveryFailureIsOneLineAndKeepsTheOutput) {
    ASSERT_TRUE(writeFile(at("boat.bin"), model()));
    ASSERT_TRUE(writeFile(at("text.bin"), std::string_view("not a model at all")));
    const std::vector<FailureCase> cases = {
        {"no input", {}, 3, "grelvin-export: no input named"},
        {"unknown option", {"--colour", "boat.bin"}, 3, "grelvin-export: unknown option --colour"},
        {"--textures without a folder",
         {"boat.bin", "--textures"},
         3,
         "grelvin-export: --textures needs a folder"},
        {"three paths",
         {"boat.bin", "a.glb", "b.glb"},
         3,
         "grelvin-export: one input and at most one output"},
        {"another extension",
         {"boat.bin", "out.obj"},
         3,
         "grelvin-export: the output must end in .glb or .gltf: out.obj"},
        {"a missing input",
         {"missing.bin", "out.glb"},
         1,
         "grelvin-export: cannot open missing.bin (error 2)"},
        {"not a model",
         {"text.bin", "out.glb"},
         1,
         "grelvin-export: text.bin is not a binary model file: it does not start with 1FFE0FNI"},
        {"an output in a missing folder",
         {"boat.bin", "nowhere/out.glb"},
         2,
         "grelvin-export: cannot create nowhere/out.glb"},
    };
    for (const FailureCase& failure : cases) {
        ASSERT_TRUE(writeFile(at("out.glb"), std::string_view("kept")));
        const testing::ProcessResult result = run(failure.arguments);
        EXPECT_EQ(result.exitStatus, failure.status) << failure.what;
        const std::string& out = result.standardOutput;
        EXPECT_EQ(out.substr(0, out.find('\n')), failure.message) << failure.what;
        EXPECT_EQ(readFile(at("out.glb")), "kept") << failure.what;
    }
    // Nothing else in the folder: no temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"boat.bin", "out.glb", "text.bin"}));
}

// A stream is read whole, as the converter reads it, and exports the same.
TEST_F(ExportCommand, ReadsAStream) {
    const Bytes file = model();
    ASSERT_TRUE(writeFile(at("boat.bin"), file));
    ASSERT_EQ(run({"boat.bin", "file.glb"}).exitStatus, 0);
    testing::ProcessOptions options;
    options.standardInput.assign(file.data.begin(), file.data.end());
    ASSERT_EQ(run({"/dev/stdin", "stream.glb"}, options).exitStatus, 0);
    EXPECT_EQ(readFile(at("stream.glb")), readFile(at("file.glb")));
}

// A write that fails (here: past the file size limit) keeps the old output.
TEST_F(ExportCommand, AFailedWriteKeepsTheOutput) {
    ASSERT_TRUE(writeFile(at("boat.bin"), model()));
    ASSERT_TRUE(writeFile(at("out.glb"), std::string_view("kept")));
    testing::ProcessOptions options;
    options.fileSizeLimit = 64;
    const testing::ProcessResult result = run({"boat.bin", "out.glb"}, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "grelvin-export: error writing out.glb\n");
    EXPECT_EQ(readFile(at("out.glb")), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(ExportCommand, RefusesToWriteOverItsInput) {
    const Bytes file = model();
    const std::string original(file.data.begin(), file.data.end());
    ASSERT_TRUE(writeFile(at("boat.glb"), file));
    const testing::ProcessResult result = run({"boat.glb"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput,
              "grelvin-export: the input and the output are the same file: boat.glb\n");
    EXPECT_EQ(readFile(at("boat.glb")), original);
    // Under another name the file layer refuses it before anything changes.
    std::filesystem::create_hard_link(at("boat.glb"), at("link.glb"));
    EXPECT_EQ(run({"boat.glb", "link.glb"}).exitStatus, 2);
    EXPECT_EQ(readFile(at("boat.glb")), original);
}

}  // namespace
}  // namespace grelvin
