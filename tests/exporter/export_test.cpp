// The glTF that the export writes for small built models, read back with an
// independent reader: the objects, their triangles in the text's order, the
// materials, what is left out, and the containers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "conversion/convert_model.h"
#include "exporter/export_model.h"
#include "gltf_reading.h"
#include "grelvin/grelvin.h"
#include "support/collision_payloads.h"
#include "support/failing_calls.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

using exporter::ExportOptions;
using exporter::ExportReport;
using exporter::ExportStatus;
using exporter::GltfForm;
using testing::Bytes;
using testing::chunk;
using testing::Point;
using testing::ReadGltf;
using testing::TrianglePoints;
using Json = nlohmann::json;

// Non-finite values planted in coordinates, texture coordinates and hit box matrices, to check
// that none reaches an accessor.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Exports into a string through stringSink and fails the current test unless the status is
// exported. The report is filled into the caller's object, so a caller reusing one report sees the
// last export's findings. The form defaults to binary glb.
std::string exported(const Bytes& file, ExportReport& report, GltfForm form = GltfForm::binary) {
    std::string bytes;
    ExportOptions options;
    options.form = form;
    EXPECT_EQ(exporter::exportModel(file.data, options, stringSink(bytes), report),
              ExportStatus::exported);
    return bytes;
}

// The binary export parsed back by the test reader into its JSON document and binary buffer.
ReadGltf exportedGlb(const Bytes& file, ExportReport& report) {
    return testing::readGlb(exported(file, report));
}

// Five vertices, the fourth not finite; faces 0 to 4, of which face 2 uses
// the vertex that is not finite and faces 3 and 4 name no vertex. Part 1
// covers faces 0 and 1, part 2 faces 1 to 4, part 3 face 0.
void meshChunks(std::vector<Bytes>& chunks) {
    // Texture group A named "wall" with one texture; it becomes material "wall1" with texture
    // "brick.bmp", as MaterialsFollowMaterialsNumbering checks.
    chunks.push_back(chunk("SKA0", testing::skPayload("wall", {"brick"})));
    chunks.push_back(chunk("SMRT", testing::vertexPayload({{0, 0, 0, 0.0F, 0.25F},
                                                           {1, 0, 0, 1.0F, 0.25F},
                                                           {0, 1, 0, 0.0F, 1.0F},
                                                           {kNaN, 0, 0, 0.5F, 0.5F},
                                                           {5, 5, 5, 0.5F, 0.5F}},
                                                          15)));
    // Part ranges count corners, three per face: "b" starts at corner 3 and spans 12, so faces 1
    // to 4. Face 3 names vertex 7 and face 4 names -1, both outside the five vertices, while face
    // 2 names the NaN vertex 3.
    chunks.push_back(
        chunk("ARC0", testing::arc0Payload({{0, 1, 2}, {0, 2, 1}, {0, 1, 3}, {0, 1, 7}, {-1, 0, 1}},
                                           {{"a", 0, 6}, {"b", 3, 12}, {"c", 0, 3}})));
}

// A collision mesh of three points placed by a first hit box named
// COLLISION (x' = 10 - y, y' = x), one face outside its points, and a cube
// "door" around (1, 2, 3) from a matrix scaled by 10.
void collisionChunks(std::vector<Bytes>& chunks) {
    // The second collision face names point 5 where only three points exist, so it is left out and
    // counted once for "Collision".
    chunks.push_back(chunk(
        "COLO", testing::coloPayload({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}, {0, 1, 5}}})));
    // Worked through the first matrix: point (1, 2, 3) goes to (10 - 2, 1, 3) = (8, 1, 3), and
    // point (7, 8, 9) to (2, 7, 9). These are the first and last corners of the collision triangle
    // checked below.
    chunks.push_back(
        chunk("SMHP", testing::smhpPayload({{{0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}, "COLLISION"},
                                            {testing::translationMatrix(1, 2, 3, 10), "door"}})));
}

// Mesh and collision chunks in one model named "ship", with "info" and "me" as its other two
// header strings, which reach the scene's extras.
Bytes fullModel() {
    std::vector<Bytes> chunks;
    meshChunks(chunks);
    collisionChunks(chunks);
    return testing::modelFile("ship", "info", "me", chunks);
}

// Node names in node order, so the whole node list can be compared at once.
std::vector<std::string> nodeNames(const ReadGltf& gltf) {
    std::vector<std::string> names;
    for (const Json& node : gltf.json["nodes"]) {
        names.push_back(node["name"].get<std::string>());
    }
    return names;
}

TEST(GltfExport, HoldsTheObjectsOfTheTextModel) {
    ExportReport report;
    const ReadGltf gltf = exportedGlb(fullModel(), report);
    ASSERT_TRUE(gltf.json.contains("nodes"));
    // The collision mesh's node is named "Collision", not the hit box's "COLLISION", and the door
    // cube follows as its own node.
    EXPECT_EQ(nodeNames(gltf), (std::vector<std::string>{"ship", "Collision", "door"}));
    // All three nodes are roots of the single scene.
    EXPECT_EQ(gltf.json["scenes"][0]["nodes"], Json::parse("[0,1,2]"));
    EXPECT_EQ(gltf.json["asset"]["version"], "2.0");
    EXPECT_EQ(gltf.json["asset"]["generator"], std::string(exporter::generatorName()));
    const Json& extras = gltf.json["scenes"][0]["extras"];
    EXPECT_EQ(extras["object"], "ship");
    EXPECT_EQ(extras["unknownString"], "info");
    EXPECT_EQ(extras["author"], "me");

    // Part 1: faces 0 and 1 in the text's corner order.
    const Point p0{0, 0, 0};
    const Point p1{1, 0, 0};
    const Point p2{0, 1, 0};
    // Corner order is kept: face 1 is face 0 with its last two corners swapped, so the reversed
    // winding survives.
    EXPECT_EQ(testing::primitiveTriangles(gltf, 0, 0),
              (std::vector<TrianglePoints>{{p0, p1, p2}, {p0, p2, p1}}));
    // Part 2: face 1 again (it lies in both ranges); faces 2 to 4 cannot be drawn.
    EXPECT_EQ(testing::primitiveTriangles(gltf, 0, 1), (std::vector<TrianglePoints>{{p0, p2, p1}}));
    // Part 3: face 0 again.
    EXPECT_EQ(testing::primitiveTriangles(gltf, 0, 2), (std::vector<TrianglePoints>{{p0, p1, p2}}));
    // The vertices' u and v, as PART_MAPPINGS writes them.
    EXPECT_EQ(testing::primitiveTexcoords(gltf, 0, 0),
              (std::vector<std::array<float, 2>>{{0.0F, 0.25F},
                                                 {1.0F, 0.25F},
                                                 {0.0F, 1.0F},
                                                 {0.0F, 0.25F},
                                                 {0.0F, 1.0F},
                                                 {1.0F, 0.25F}}));

    // The collision face (0, 1, 2) placed and listed last corner first.
    EXPECT_EQ(testing::primitiveTriangles(gltf, 1, 0),
              (std::vector<TrianglePoints>{{Point{2, 7, 9}, Point{5, 4, 6}, Point{8, 1, 3}}}));
    // The cube keeps edge 1 around (1, 2, 3); its first face is corners 2, 3, 0.
    const std::vector<TrianglePoints> cube = testing::primitiveTriangles(gltf, 2, 0);
    // Twelve triangles, two for each of the cube's six sides; none is left out, so the door gets
    // no leftOut entry.
    ASSERT_EQ(cube.size(), 12U);
    EXPECT_EQ(cube[0], (TrianglePoints{Point{0.5F, 1.5F, 2.5F}, Point{1.5F, 1.5F, 2.5F},
                                       Point{1.5F, 1.5F, 3.5F}}));

    // Only the points drawn triangles use reach the accessors.
    const std::size_t position =
        gltf.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<std::size_t>();
    // Three points, not five: vertex 3 (NaN) and vertex 4 (5, 5, 5) belong to no drawn triangle,
    // which is why max stops at (1, 1, 0).
    EXPECT_EQ(gltf.json["accessors"][position]["count"], 3);
    EXPECT_EQ(gltf.json["accessors"][position]["min"], Json::parse("[0,0,0]"));
    EXPECT_EQ(gltf.json["accessors"][position]["max"], Json::parse("[1,1,0]"));
}

TEST(GltfExport, MaterialsFollowMaterialsNumbering) {
    ExportReport report;
    const ReadGltf gltf = exportedGlb(fullModel(), report);
    const Json& materials = gltf.json["materials"];
    // Group A's one texture gives material 0 and the collision material is material 1; part 3 gets
    // none, so there are two in all.
    ASSERT_EQ(materials.size(), 2U);
    EXPECT_EQ(materials[0]["name"], "wall1");
    EXPECT_EQ(materials[0]["extras"]["texture"], "brick.bmp");
    EXPECT_EQ(materials[1]["name"], "Material2");
    // The collision material is half-transparent red, hence alphaMode BLEND.
    EXPECT_EQ(materials[1]["pbrMetallicRoughness"]["baseColorFactor"], Json::parse("[1,0,0,0.5]"));
    EXPECT_EQ(materials[1]["alphaMode"], "BLEND");
    const Json& primitives = gltf.json["meshes"][0]["primitives"];
    EXPECT_EQ(primitives[0]["material"], 0);  // part 1: texture 1 of group A
    EXPECT_EQ(primitives[1]["material"], 1);  // part 2: MATERIALS line 2 is the collision material
    EXPECT_FALSE(primitives[2].contains("material"));  // part 3: no line 3
    // The collision mesh and the door cube share material 1.
    EXPECT_EQ(gltf.json["meshes"][1]["primitives"][0]["material"], 1);
    EXPECT_EQ(gltf.json["meshes"][2]["primitives"][0]["material"], 1);
    // Parts are numbered from 1 in the report, so the third part is 3.
    EXPECT_EQ(report.partsWithoutMaterial, std::vector<std::uint32_t>{3});
    // The texture is reported even in a memory export; the library test below sees its problem as
    // notFound.
    ASSERT_EQ(report.textures.size(), 1U);
    EXPECT_EQ(report.textures[0].fileName, "brick.bmp");
}

TEST(GltfExport, CountsTheTrianglesItLeavesOut) {
    ExportReport report;
    exportedGlb(fullModel(), report);
    ASSERT_EQ(report.leftOut.size(), 2U);
    EXPECT_EQ(report.leftOut[0].object, "ship");
    // Faces 3 and 4 name no vertex, which gives two outside-point triangles. Face 2 uses the NaN
    // vertex, which gives one non-finite triangle. Face 1's second appearance, in part 2, is drawn
    // and not counted.
    EXPECT_EQ(report.leftOut[0].outsidePoints, 2U);
    EXPECT_EQ(report.leftOut[0].notFinite, 1U);
    EXPECT_EQ(report.leftOut[1].object, "Collision");
    // Only the collision face naming point 5 is left out there; the door cube adds no entry.
    EXPECT_EQ(report.leftOut[1].outsidePoints, 1U);
    EXPECT_EQ(report.leftOut[1].notFinite, 0U);
}

// No accessor holds a value that is not finite, whatever the model holds.
TEST(GltfExport, WritesNoValueThatIsNotFinite) {
    std::vector<Bytes> chunks;
    // Vertex 0 has a NaN u, vertex 1 an infinite v, and vertex 3 an infinite x.
    chunks.push_back(chunk("SMRT", testing::vertexPayload({{0, 0, 0, kNaN, 0.5F},
                                                           {1, 0, 0, 0.5F, kInfinity},
                                                           {0, 1, 0, 0.5F, 0.5F},
                                                           {kInfinity, 0, 0, 0, 0}},
                                                          6)));
    // Face 1 uses vertex 3, so it is left out as not finite. Face 0 is drawn with its bad u and v
    // replaced.
    chunks.push_back(chunk("ARC0", testing::arc0Payload({{0, 1, 2}, {3, 1, 2}}, {{"a", 0, 6}})));
    // A cube whose centre is not a number: all its triangles are left out.
    chunks.push_back(chunk(
        "SMHP", testing::smhpPayload({{testing::translationMatrix(0, 0, 0), "x"},
                                      {{kInfinity, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "bad"}})));
    ExportReport report;
    const ReadGltf gltf = exportedGlb(testing::modelFile("m", "", "", chunks), report);
    // Component type 5126 is glTF's FLOAT; integer index accessors are skipped.
    for (std::size_t a = 0; a < gltf.json["accessors"].size(); ++a) {
        if (gltf.json["accessors"][a]["componentType"] == 5126) {
            for (const float value : testing::floatAccessor(gltf, a)) {
                EXPECT_TRUE(std::isfinite(value)) << "accessor " << a;
            }
        }
    }
    // The u and v that are not finite are written 0 and counted per point.
    EXPECT_EQ(testing::primitiveTexcoords(gltf, 0, 0),
              (std::vector<std::array<float, 2>>{{0.0F, 0.5F}, {0.5F, 0.0F}, {0.5F, 0.5F}}));
    // Vertex 0's u and vertex 1's v: two points, counted once each.
    EXPECT_EQ(report.texcoordsNotFinite, 2U);
    ASSERT_EQ(report.leftOut.size(), 2U);
    EXPECT_EQ(report.leftOut[0].notFinite, 1U);
    EXPECT_EQ(report.leftOut[1].object, "bad");
    // All twelve triangles of the cube "bad" count as not finite.
    EXPECT_EQ(report.leftOut[1].notFinite, 12U);
    EXPECT_FALSE(gltf.json["nodes"][1].contains("mesh"));
    // Cubes without a collision mesh still get the collision material.
    EXPECT_EQ(gltf.json["materials"].size(), 1U);
}

// A model with nothing to draw is still a valid file: no empty arrays, no
// buffer, the main object a node without a mesh.
TEST(GltfExport, AModelWithoutTrianglesHasNoEmptyParts) {
    // A model file with no chunks at all.
    ExportReport report;
    const std::string bytes = exported(testing::modelFile("empty", "", ""), report);
    const ReadGltf gltf = testing::readGlb(bytes);
    EXPECT_EQ(nodeNames(gltf), std::vector<std::string>{"empty"});
    for (const char* key :
         {"meshes", "accessors", "bufferViews", "buffers", "materials", "images", "textures"}) {
        EXPECT_FALSE(gltf.json.contains(key)) << key;
    }
    // No buffer is written, so the glb's binary part is empty as well.
    EXPECT_TRUE(gltf.bin.empty());
    EXPECT_TRUE(report.leftOut.empty());
}

TEST(GltfExport, AlignsEveryViewAndAccessor) {
    ExportReport report;
    const ReadGltf gltf = exportedGlb(fullModel(), report);
    for (const Json& view : gltf.json["bufferViews"]) {
        // Every buffer view starts on a four-byte boundary.
        EXPECT_EQ(view["byteOffset"].get<std::size_t>() % 4, 0U);
    }
    for (const Json& accessor : gltf.json["accessors"]) {
        // No accessor with a count of zero is written.
        EXPECT_GT(accessor["count"].get<std::size_t>(), 0U);
    }
}

TEST(GltfExport, NamesBecomeUtf8FromLatin1) {
    std::vector<Bytes> chunks;
    chunks.push_back(chunk("SKA0", testing::skPayload("m\xE9tal", {"br\xFC"})));
    ExportReport report;
    const ReadGltf gltf = exportedGlb(testing::modelFile("caf\xE9", "", "\xA9 me", chunks), report);
    // Each Latin-1 byte of 0x80 or above becomes two bytes, 0xC0 | (b >> 6) then 0x80 | (b &
    // 0x3F). So 0xE9 gives 0xC3 0xA9, and 0xA9 gives 0xC2 0xA9.
    EXPECT_EQ(gltf.json["nodes"][0]["name"], "caf\xC3\xA9");
    EXPECT_EQ(gltf.json["scenes"][0]["extras"]["author"], "\xC2\xA9 me");
    // Converted names still get the material number appended, and the texture name the .bmp
    // ending.
    EXPECT_EQ(gltf.json["materials"][0]["name"], "m\xC3\xA9tal1");
    EXPECT_EQ(gltf.json["materials"][0]["extras"]["texture"], "br\xC3\xBC.bmp");
}

TEST(GltfExport, TextureGroupsAfterAAreDataNotMaterials) {
    std::vector<Bytes> chunks;
    chunks.push_back(chunk("SKA0", testing::skPayload("a", {"one"})));
    // Group C is given and group B is not, yet B still appears in the extras with an empty name
    // and no textures.
    chunks.push_back(chunk("SKC0", testing::skPayload("alt", {"red", "blue"})));
    ExportReport report;
    const ReadGltf gltf = exportedGlb(testing::modelFile("m", "", "", chunks), report);
    // Only group A's single texture makes a material; groups B and C go to the scene's extras as
    // data.
    EXPECT_EQ(gltf.json["materials"].size(), 1U);
    EXPECT_EQ(gltf.json["scenes"][0]["extras"]["textureGroups"],
              Json::parse(R"([{"letter":"B","name":"","textures":[]},
                             {"letter":"C","name":"alt","textures":["red.bmp","blue.bmp"]}])"));
}

TEST(GltfExport, SameInputSameBytesInEitherForm) {
    ExportReport report;
    const std::string glb = exported(fullModel(), report);
    // A second export of the same input gives identical bytes, in either form.
    EXPECT_EQ(exported(fullModel(), report), glb);
    const std::string gltfText = exported(fullModel(), report, GltfForm::json);
    EXPECT_EQ(exported(fullModel(), report, GltfForm::json), gltfText);
    // The .gltf holds the same document, its buffer as a data: URI.
    const ReadGltf binary = testing::readGlb(glb);
    ReadGltf text = testing::readGltfJson(gltfText);
    EXPECT_EQ(text.bin, binary.bin);
    // The .gltf's buffer carries a uri that the glb's lacks; with it removed, the two documents
    // must match exactly.
    text.json["buffers"][0].erase("uri");
    EXPECT_EQ(text.json, binary.json);
}

// The installed interface over the same export.
TEST(GltfExportLibrary, ExportsBytesToTheSink) {
    const Bytes file = fullModel();
    std::string bytes;
    grelvin::ExportReport report;
    // The sink's context is the target string; the callback appends each piece and returns true to
    // accept it.
    const grelvin::Sink sink{&bytes, [](void* context, const char* data, std::size_t size) {
                                 static_cast<std::string*>(context)->append(data, size);
                                 return true;
                             }};
    EXPECT_EQ(grelvin::exportBytes(file.data.data(), file.data.size(), grelvin::ExportOptions{},
                                   sink, &report),
              grelvin::ExportResult::exported);
    ExportReport internal;
    // The installed interface writes byte for byte what the internal exportModel writes.
    EXPECT_EQ(bytes, exported(file, internal));
    ASSERT_EQ(report.leftOut.size(), 2U);
    EXPECT_EQ(report.leftOut[0].outsidePoints, 2U);
    EXPECT_EQ(report.partsWithoutMaterial, std::vector<std::uint32_t>{3});
    ASSERT_EQ(report.textures.size(), 1U);
    EXPECT_EQ(report.textures[0].problem, grelvin::TextureProblem::notFound);

    // A sink whose callback refuses every write; the report pointer may be null.
    const grelvin::Sink refusing{nullptr, [](void*, const char*, std::size_t) { return false; }};
    EXPECT_EQ(grelvin::exportBytes(file.data.data(), file.data.size(), grelvin::ExportOptions{},
                                   refusing, nullptr),
              grelvin::ExportResult::writeFailed);
    // Eight bytes that do not carry the model signature are refused as not a model.
    const std::uint8_t notAModel[] = {'1', 'F', 'F', 'E', '0', 'F', 'N', 'X'};
    EXPECT_EQ(
        grelvin::exportBytes(notAModel, sizeof notAModel, grelvin::ExportOptions{}, sink, nullptr),
        grelvin::ExportResult::notAModel);
}

// File to file: the same bytes as in memory, and a failure that keeps the
// output.
TEST(GltfExportLibrary, ExportsFileToFile) {
    testing::ScratchDirectory scratch;
    const Bytes file = fullModel();
    const std::string in = (scratch.path / "ship.bin").string();
    const std::string out = (scratch.path / "ship.gltf").string();
    ASSERT_TRUE(testing::writeFile(in, file));
    grelvin::ExportOptions options;
    options.form = grelvin::GltfForm::json;
    // Preset to -1 so that the call is seen to write it.
    long errorCode = -1;
    ASSERT_EQ(grelvin::exportFile(in.c_str(), out.c_str(), options, nullptr, &errorCode),
              grelvin::ExportResult::exported);
    ExportReport report;
    EXPECT_EQ(testing::readFile(out), exported(file, report, GltfForm::json));

    ASSERT_TRUE(testing::writeFile(out, std::string_view("kept")));
    const std::string missing = (scratch.path / "missing.bin").string();
    EXPECT_EQ(grelvin::exportFile(missing.c_str(), out.c_str(), options, nullptr, &errorCode),
              grelvin::ExportResult::cannotOpenInput);
    EXPECT_EQ(errorCode, 2);  // ENOENT
    // Input and output naming the same file is refused at the output step, and the input keeps its
    // bytes.
    EXPECT_EQ(grelvin::exportFile(in.c_str(), in.c_str(), options, nullptr, nullptr),
              grelvin::ExportResult::cannotOpenOutput);
    // The failed calls left the previous output untouched.
    EXPECT_EQ(testing::readFile(out), "kept");
    EXPECT_EQ(testing::readFile(in), std::string(file.data.begin(), file.data.end()));
}

// The export's result of the same name as a conversion's, for the results a
// failed step gives.
grelvin::ExportResult exportResultOf(grelvin::Result result) {
    // Maps the conversion's failure results to the export's. Any other result, success included,
    // maps to exported, which is what cases without a failure expect.
    switch (result) {
        case grelvin::Result::cannotOpenInput:
            return grelvin::ExportResult::cannotOpenInput;
        case grelvin::Result::readFailed:
            return grelvin::ExportResult::readFailed;
        case grelvin::Result::cannotOpenOutput:
            return grelvin::ExportResult::cannotOpenOutput;
        case grelvin::Result::writeFailed:
            return grelvin::ExportResult::writeFailed;
        default:
            return grelvin::ExportResult::exported;
    }
}

// Each failing step is told with the system's code of that step, as for the
// conversion, and the output keeps its bytes with no temporary left.
TEST(ExportLibrary, TellsTheStepThatFailedAndItsErrorCode) {
    testing::ScratchDirectory scratch;
    const std::string input = (scratch.path / "model.bin").string();
    const Bytes model = testing::generateModel(testing::randomModelShape(900000, 11), 11);
    ASSERT_TRUE(testing::writeFile(input, model));
    const std::string old = "the old glTF";
    const grelvin::ExportOptions options;
    // Each case names a call to fail, the output target, and the expected result, step and error
    // code.
    for (const testing::StepCase& c : testing::kStepCases) {
        SCOPED_TRACE(c.name);
        std::string output = (scratch.path / "model.glb").string();
        // The output is a folder, the input file itself, or an existing file holding old bytes.
        if (c.target == testing::OutputTarget::folder) {
            output = (scratch.path / "folder").string();
            std::filesystem::create_directory(output);
        } else if (c.target == testing::OutputTarget::theInput) {
            output = input;
        } else {
            ASSERT_TRUE(testing::writeFile(output, std::string_view(old)));
        }
        testing::CallFailure failure = c.failure;
        // Preset to a step and code that the call must overwrite.
        grelvin::FailureCause cause{grelvin::FailedStep::rename, -1};
        grelvin::ExportResult result = grelvin::ExportResult::exported;
        {
            // The failure is installed only inside these braces, so the checks below run with
            // ordinary calls.
            const testing::FailingCalls installed(failure);
            result = grelvin::exportFileWithCause(input.c_str(), output.c_str(), options, nullptr,
                                                  &cause);
        }
        // Conversion and export results share names, so the expected export result is taken from
        // the case's conversion result.
        EXPECT_EQ(result, exportResultOf(c.result)) << grelvin::describeExportResult(result);
        EXPECT_EQ(cause.step, c.step) << grelvin::describeFailedStep(cause.step);
        EXPECT_EQ(cause.errorCode, c.errorCode);
        if (c.failure.call != testing::FailingCall::none) {
            // The counter must have gone past the calls allowed to succeed, or the case never
            // reached its failure.
            EXPECT_GT(failure.seen, failure.succeedFirst) << "the failure was never reached";
        }

        // The first run advanced the failure's counters, so a fresh copy is taken from the case.
        failure = c.failure;
        long code = -1;
        {
            const testing::FailingCalls installed(failure);
            result = grelvin::exportFile(input.c_str(), output.c_str(), options, nullptr, &code);
        }
        // exportFile gives an error code only when the input could not be opened; every other step
        // leaves 0.
        EXPECT_EQ(code, c.step == grelvin::FailedStep::openInput ? c.errorCode : 0);

        if (c.target == testing::OutputTarget::oldFile) {
            EXPECT_EQ(testing::readFile(output), old);
        }
        if (c.target == testing::OutputTarget::folder) {
            EXPECT_TRUE(std::filesystem::is_empty(output));
            std::filesystem::remove(output);
        }
        // Whatever failed, the folder afterwards holds only the input and model.glb: no temporary
        // remains.
        EXPECT_EQ(testing::directoryListing(scratch.path),
                  (std::vector<std::string>{"model.bin", "model.glb"}));
    }
    // A refusing sink fails the write step without any system error code, so the code is 0.
    const grelvin::Sink refusing{nullptr, [](void*, const char*, std::size_t) { return false; }};
    grelvin::FailureCause cause;
    EXPECT_EQ(grelvin::exportBytesWithCause(model.data.data(), model.data.size(), options, refusing,
                                            nullptr, &cause),
              grelvin::ExportResult::writeFailed);
    EXPECT_EQ(cause.step, grelvin::FailedStep::write);
    EXPECT_EQ(cause.errorCode, 0);
}

// Arguments that name nothing are refused before anything is opened or
// created, and the error code is still written.
TEST(ExportLibrary, RefusesArgumentsThatNameNothing) {
    testing::ScratchDirectory scratch;
    const Bytes file = fullModel();
    const std::string in = (scratch.path / "ship.bin").string();
    ASSERT_TRUE(testing::writeFile(in, file));
    const std::string out = (scratch.path / "ship.glb").string();
    const grelvin::ExportOptions options;
    struct Case {
        const char* input;
        const char* output;
    };
    // A null or empty path, on either side.
    for (const Case& c : {Case{nullptr, out.c_str()}, Case{in.c_str(), nullptr},
                          Case{"", out.c_str()}, Case{in.c_str(), ""}}) {
        long errorCode = -1;
        EXPECT_EQ(grelvin::exportFile(c.input, c.output, options, nullptr, &errorCode),
                  grelvin::ExportResult::invalidArgument);
        // The error code is still written, although nothing was attempted.
        EXPECT_EQ(errorCode, 0);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path),
                            std::filesystem::directory_iterator()),
              1);  // the input alone: nothing was created

    std::string text;
    // A sink with a context but no callback is refused as well.
    const grelvin::Sink noWrite{&text, nullptr};
    EXPECT_EQ(grelvin::exportBytes(file.data.data(), file.data.size(), options, noWrite, nullptr),
              grelvin::ExportResult::invalidArgument);
    const grelvin::Sink sink{&text, [](void* context, const char* data, std::size_t size) {
                                 static_cast<std::string*>(context)->append(data, size);
                                 return true;
                             }};
    // Null data with a nonzero size.
    EXPECT_EQ(grelvin::exportBytes(nullptr, 5, options, sink, nullptr),
              grelvin::ExportResult::invalidArgument);
    // None of the refused calls wrote anything to the string.
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace grelvin
