// The grelvin-inspect executable: its exit statuses, the JSON Lines of
// several files, and the picture written by --png.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "image/png_encoding.h"
#include "inspector/inspection.h"
#include "support/executable_fixture.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;

// Each test starts from three files written into the test's scratch place: a generated well-formed
// model, the shipped sample, which the report below shows as damaged, and a text file whose first
// bytes are no model magic.
class InspectCommand : public ExecutableTest {
protected:
    void SetUp() override {
        writeFile(at("intact.bin"), generateModel(smallModelShape(3), 3));
        writeFile(at("ship.bin"), readFile(std::string(GRELVIN_SOURCE_DIR) + "/samples/ship.bin"));
        writeFile(at("text.txt"), std::string_view("just some text\n"));
    }
};

// The status is 0 for intact, 1 for damaged and 2 for unreadable or not a model; with several
// files the highest status among them is the result, as the rows of two and three files show,
// while 3 is kept for a bad command line.
TEST_F(InspectCommand, ExitStatusTellsIntactDamagedAndNotAModel) {
    struct Row {
        std::vector<std::string> arguments;
        int status;
    };
    // The rows of status 3 are no file at all, --size without --png, a size of 0, --png with two
    // inputs, and an unknown option.
    const std::vector<Row> rows = {
        {{"intact.bin"}, 0},
        {{"ship.bin"}, 1},
        {{"--json", "intact.bin", "ship.bin"}, 1},
        {{"text.txt"}, 2},
        {{"missing.bin"}, 2},
        {{"--json", "ship.bin", "missing.bin", "intact.bin"}, 2},
        {{}, 3},
        {{"--size", "64", "ship.bin"}, 3},
        {{"--png", "out.png", "--size", "0", "ship.bin"}, 3},
        {{"--png", "out.png", "ship.bin", "intact.bin"}, 3},
        {{"--frobnicate", "ship.bin"}, 3},
    };
    for (const Row& row : rows) {
        std::string line;
        // The arguments are joined only so that a failing row is named in the trace.
        for (const std::string& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(run(row.arguments).exitStatus, row.status);
    }
}

TEST_F(InspectCommand, TheReportNamesEachFileAndItsVerdict) {
    // One run of three files must hold all three reports, so each verdict text is looked for
    // anywhere in the output.
    const ProcessResult result = run({"intact.bin", "ship.bin", "text.txt"});
    const std::string& out = result.standardOutput;
    EXPECT_NE(out.find("intact.bin\n"), std::string::npos);
    EXPECT_NE(out.find("  verdict    intact\n"), std::string::npos);
    // The sample holds a NOTE chunk that the chunk table has no handler for, which is what makes
    // its verdict damaged rather than intact.
    EXPECT_NE(out.find("unknown-id: the chunk table has no handler for NOTE"), std::string::npos);
    EXPECT_NE(out.find("  verdict    damaged but convertible\n"), std::string::npos);
    EXPECT_NE(out.find("  verdict    not a model\n"), std::string::npos);
}

TEST_F(InspectCommand, JsonLinesHaveOneObjectPerFileInOrder) {
    // The missing file sits between the other two, so the check also shows that an unreadable file
    // keeps its line and its place.
    const ProcessResult result = run({"--json", "ship.bin", "missing.bin", "text.txt"});
    std::istringstream lines(result.standardOutput);
    std::vector<nlohmann::json> objects;
    // Each line must parse on its own as one JSON object.
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3U);
    EXPECT_EQ(objects[0]["path"], "ship.bin");
    EXPECT_EQ(objects[0]["objectName"], "ship");
    EXPECT_EQ(objects[0]["store"]["hitBoxCount"], 3);
    EXPECT_EQ(objects[1]["status"], "unreadable");
    EXPECT_EQ(objects[2]["magicValid"], false);
    // A file with a wrong magic gets no store object at all, not an empty one.
    EXPECT_FALSE(objects[2].contains("store"));
}

TEST_F(InspectCommand, PngIsWrittenTheSameOnEveryRun) {
    // The same input and size, written twice, must give the same bytes.
    ASSERT_EQ(run({"--png", "a.png", "--size", "80", "ship.bin"}).exitStatus, 0);
    ASSERT_EQ(run({"--png", "b.png", "--size", "80", "ship.bin"}).exitStatus, 0);
    const std::string a = readFile(at("a.png"));
    EXPECT_EQ(a, readFile(at("b.png")));
    const RgbaImage picture = decodePng(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()));
    // The width follows --size.
    EXPECT_EQ(picture.width, 80U);
    // The report is not written with the picture alone.
    EXPECT_EQ(run({"--png", "c.png", "ship.bin"}).standardOutput, "");
    // Without --size the picture is 256 pixels wide.
    EXPECT_EQ(decodePng(std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(readFile(at("c.png")).data()),
                            readFile(at("c.png")).size()))
                  .width,
              256U);
}

// A file is held whole, up to 256 MiB; beyond, it is not read but reported
// unreadable with the code of a file too large. The file is sparse.
TEST_F(InspectCommand, AFileBeyond256MiBIsUnreadable) {
    // A well-formed model is copied and then extended to one byte past 256 MiB, so the limit is
    // crossed by exactly one byte.
    writeFile(at("large.bin"), readFile(at("intact.bin")));
    std::filesystem::resize_file(at("large.bin"), (std::uintmax_t{256} << 20U) + 1);
    const ProcessResult text = run({"large.bin"});
    EXPECT_EQ(text.exitStatus, 2);
    EXPECT_EQ(text.standardOutput,
              "large.bin\n  cannot open or read the file (status 27)\n  verdict    unreadable\n");
    const ProcessResult json = run({"--json", "large.bin"});
    EXPECT_EQ(json.exitStatus, 2);
    const auto object = nlohmann::json::parse(json.standardOutput);
    EXPECT_EQ(object["status"], "unreadable");
    EXPECT_EQ(object["error"], 27);
    EXPECT_EQ(object["findingCount"], 0);
    // An unreadable input leaves no picture behind.
    EXPECT_EQ(run({"--png", "large.png", "large.bin"}).exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(at("large.png")));
#ifndef GRELVIN_SANITIZED
    // Refused by its size, before any of it is read into memory.
    const ProcessResult limited = runProgram(GRELVIN_EXECUTABLE, {"large.bin"}, scratch.path,
                                             ProcessOptions{.memoryLimit = 64L << 20});
    // The report under the 64 MiB limit, which is smaller than the file, matches the report
    // without it.
    EXPECT_EQ(limited.standardOutput, text.standardOutput);
    EXPECT_EQ(limited.exitStatus, 2);
#endif
}

#ifndef GRELVIN_SANITIZED
// 16 MiB of empty chunks of an unknown id, 1.4 million of them, each with a
// finding: the report lists the first of each and the memory stays small.
// When the memory does run out, the file is reported unreadable and the next
// one inspected, never ended by an abort.
TEST_F(InspectCommand, MillionsOfChunksFitInLittleMemory) {
    Bytes file = modelFile("a", "b", "c");
    const Bytes empty = chunk("ZZZZ", Bytes());
    // Each empty chunk is a 12-byte header, so kChunks is 16777216 / 12 = 1398101 chunks.
    constexpr std::size_t kChunks = (std::size_t{16} << 20U) / 12;
    // Reserving first keeps the test's own buffer from growing by repeated reallocation while it
    // is filled.
    file.data.reserve(file.size() + kChunks * empty.size());
    for (std::size_t i = 0; i < kChunks; ++i) {
        file.data.insert(file.data.end(), empty.data.begin(), empty.data.end());
    }
    writeFile(at("many.bin"), file);

    // With 300 MiB the whole file is walked, and both counts come out exact even though only the
    // first findings are listed.
    const ProcessResult json = runProgram(GRELVIN_EXECUTABLE, {"--json", "many.bin"}, scratch.path,
                                          ProcessOptions{.memoryLimit = 300L << 20});
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_EQ(json.standardError, "");
    const auto object = nlohmann::json::parse(json.standardOutput);
    EXPECT_EQ(object["chunkCount"], kChunks);
    // Each empty ZZZZ chunk gives exactly one finding, its unknown id.
    EXPECT_EQ(object["findingCount"], kChunks);

    // The 64 MiB limit is too small for this file but enough for the small model that follows it
    // on the command line.
    const ProcessResult starved =
        runProgram(GRELVIN_EXECUTABLE, {"many.bin", "intact.bin"}, scratch.path,
                   ProcessOptions{.memoryLimit = 64L << 20});
    // The highest status of the two files is 2, from the unreadable one, even though the second is
    // intact.
    EXPECT_EQ(starved.exitStatus, 2);
    EXPECT_EQ(starved.standardError, "");
    // Everything before the second file's name must be exactly the first file's report, with no
    // partial listing before it.
    EXPECT_EQ(starved.standardOutput.substr(0, starved.standardOutput.find("intact.bin")),
              "many.bin\n  not enough memory to inspect the file (status 12)\n"
              "  verdict    unreadable\n");
    EXPECT_NE(starved.standardOutput.find("intact.bin\n"), std::string::npos);
    EXPECT_NE(starved.standardOutput.find("  verdict    intact\n"), std::string::npos);

    // Memory that runs out for the picture, after the report was written,
    // is a picture that cannot be written: one report, no second one.
    const ProcessResult picture = runProgram(
        GRELVIN_EXECUTABLE, {"--json", "--png", "big.png", "--size", "2048", "intact.bin"},
        scratch.path, ProcessOptions{.memoryLimit = 32L << 20});
    EXPECT_EQ(picture.exitStatus, 3);
    EXPECT_EQ(picture.standardError, "");
    const std::size_t lineEnd = picture.standardOutput.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(picture.standardOutput.substr(0, lineEnd))["status"], "intact");
    // The failure to write the picture is printed on standard output after the report, and nothing
    // goes to standard error.
    EXPECT_EQ(picture.standardOutput.substr(lineEnd + 1),
              "grelvin-inspect: cannot write big.png\n");
    // No partly written picture is left behind.
    EXPECT_FALSE(std::filesystem::exists(at("big.png")));
}
#endif

TEST_F(InspectCommand, PngRefusesTheInputAndWritesNothingForANonModel) {
    const std::string before = readFile(at("ship.bin"));
    // Naming the input as the picture's output is a usage error, and the input file is left byte
    // for byte as it was.
    EXPECT_EQ(run({"--png", "ship.bin", "ship.bin"}).exitStatus, 3);
    EXPECT_EQ(readFile(at("ship.bin")), before);
    // A non-model gets status 2 and no picture.
    EXPECT_EQ(run({"--png", "text.png", "text.txt"}).exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(at("text.png")));
}

}  // namespace
}  // namespace grelvin
