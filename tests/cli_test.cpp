// The real executable: messages, exit statuses and what is on disk afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/conversion_run.h"
#include "support/executable_fixture.h"
#include "support/expected_text.h"
#include "support/model_file_builder.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::directoryListing;
using testing::modelFile;
using testing::ProcessResult;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

using testing::kBanner;

// The text of a model with empty tables, as every line ends on disk.
std::string emptyModelText(const std::string& inputPath) {
    // The strings match those writeBox gives to modelFile. What follows the opening is the section
    // skeleton with every table empty, each line feed written as CR LF.
    return testing::textOpening("box", "", "me", inputPath) +
           "MATERIALS{\r\n}\r\n\r\n\r\n\r\nPOINTS{\r\n}\r\n\r\nPARTS{\r\n}\r\n\r\n"
           "PART_MAPPINGS{\r\n}\r\n\r\nEND\r\n";
}

// Fixture over the real executable. at() names a path inside the scratch directory, and run()
// starts the program with arguments, optional standard input and, once, a further limit value.
class GrelvinRun : public testing::ExecutableTest {
protected:
    void writeBox(const std::string& name) { writeFile(at(name), modelFile("box", "", "me")); }

    // A failure prints the banner followed by exactly one message and exits with status 1. A
    // success prints only the banner and exits with 0.
    void expectFailure(const ProcessResult& result, const std::string& message) {
        EXPECT_EQ(result.standardOutput, kBanner + message);
        EXPECT_EQ(result.exitStatus, 1);
    }
};

// The cut is at the last dot anywhere in the path, not only in the file name, so old.dir/ship
// becomes old.e. A path without a dot gets .e appended, SHIP.E loses its extension and gains a
// lowercase .e, and an empty path gives .e.
TEST(DeriveOutputPath, CutsAtTheLastDotAnywhereAndAppendsE) {
    const std::pair<const char*, const char*> cases[] = {
        {"model.bin", "model.e"},  {"model", "model.e"}, {"a.b.c", "a.b.e"},   {"ship.", "ship.e"},
        {"old.dir/ship", "old.e"}, {"ship.e", "ship.e"}, {"SHIP.E", "SHIP.e"}, {"", ".e"},
        {".hidden", ".e"},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(deriveOutputPath(input), output) << input;
    }
}

TEST_F(GrelvinRun, ConvertsAValidFileAndPrintsOnlyTheBanner) {
    writeBox("box.bin");
    const ProcessResult result = run({"box.bin"});
    EXPECT_EQ(result.standardOutput, kBanner);
    EXPECT_EQ(result.exitStatus, 0);
    // The COMMENT block records the input path as it was typed on the command line.
    EXPECT_EQ(readFile(at("box.e")), emptyModelText("box.bin"));
}

TEST_F(GrelvinRun, WritesToTheSecondArgumentAndOverwritesIt) {
    writeBox("box.bin");
    writeFile(at("out.txt"), std::string(10000, 'x'));
    const ProcessResult result = run({"box.bin", "out.txt"});
    EXPECT_EQ(result.exitStatus, 0);
    // The ten thousand bytes of x are gone, so the old file is replaced, not written over in
    // place; the derived path is never used.
    EXPECT_EQ(readFile(at("out.txt")), emptyModelText("box.bin"));
    EXPECT_FALSE(fs::exists(at("box.e")));
}

TEST_F(GrelvinRun, WrongArgumentCountPrintsUsage) {
    for (const auto& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"a.bin", "b.e", "c"}}) {
        // Both zero arguments and three arguments are refused; only one or two are accepted.
        expectFailure(run(arguments), "Usage: Grelvin Infile <Outfile>\n");
    }
}

TEST_F(GrelvinRun, RefusesTheSamePathBeforeOpeningAnything) {
    // ship.e derives to itself, so a single argument can already name the same path twice. These
    // are refused before anything is opened, which the empty scratch directory afterwards
    // confirms.
    expectFailure(run({"ship.e"}), "Input file and Output file cannot be the same! ship.e\n");
    expectFailure(run({"x.bin", "x.bin"}),
                  "Input file and Output file cannot be the same! x.bin\n");
    // A message longer than the console's one-write buffer comes out whole.
    const std::string longName(5000, 'n');
    expectFailure(run({longName, longName}),
                  "Input file and Output file cannot be the same! " + longName + "\n");
    EXPECT_TRUE(fs::is_empty(scratch.path));
}

TEST_F(GrelvinRun, ReportsTheErrorCodeOfAFailedInputOpen) {
    // The status is the system error number. It is 2 (ENOENT) for a missing file and for a file in
    // a missing directory, and 21 (EISDIR on Linux) when the input is a directory.
    expectFailure(run({"missing.bin"}), "Can't open input file! Status = 2\n");
    expectFailure(run({"nodir/missing.bin"}), "Can't open input file! Status = 2\n");
    fs::create_directory(at("folder.bin"));
    expectFailure(run({"folder.bin", "out.e"}), "Can't open input file! Status = 21\n");
    EXPECT_FALSE(fs::exists(at("missing.e")));
    EXPECT_FALSE(fs::exists(at("out.e")));
}

TEST_F(GrelvinRun, WrongMagicCreatesNoOutputAndKeepsAnExistingOne) {
    writeFile(at("empty.bin"), "");
    // An empty file shows nothing after "is". Otherwise the header is shown up to its first zero
    // byte or its sixteenth byte, whichever comes first: "all sixteen byte" is the sixteen-byte
    // case.
    expectFailure(run({"empty.bin"}), "File type should be 1FFE0FNI, is \n");
    EXPECT_FALSE(fs::exists(at("empty.e")));

    // Eight right characters and a non-zero ninth byte: the message shows the
    // header up to its first zero byte.
    writeFile(at("ninth.bin"), Bytes().raw("1FFE0FNIxy").u8(0).zeros(5));
    writeFile(at("ninth.e"), "precious");
    expectFailure(run({"ninth.bin"}), "File type should be 1FFE0FNI, is 1FFE0FNIxy\n");
    // A rejected input leaves an existing output with the derived name untouched.
    EXPECT_EQ(readFile(at("ninth.e")), "precious");

    writeFile(at("text.bin"), "all sixteen byte and more");
    expectFailure(run({"text.bin"}), "File type should be 1FFE0FNI, is all sixteen byte\n");
}

// The message is one line whatever the header holds: control bytes (below
// 0x20, and 0x7F) are shown as \xNN, every other byte as it is.
TEST_F(GrelvinRun, TheWrongMagicMessageIsOneLineWhateverTheHeaderHolds) {
    struct Case {
        std::string header;
        std::string shown;
    };
    // Line feeds, carriage returns, escapes and tabs become \xNN. Bytes from 0x80 upward,
    // backslashes and quotes pass through unchanged.
    const Case cases[] = {
        {"AB\nCD\r\nEF\x1b[2J", "AB\\x0ACD\\x0D\\x0AEF\\x1B[2J"},
        {"PK\x03\x04", "PK\\x03\\x04"},
        {"\x7f\x01\x1f ok~", "\\x7F\\x01\\x1F ok~"},
        {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
         "\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09\\x09"},
        {"caf\xc3\xa9 \x80\xff", "caf\xc3\xa9 \x80\xff"},
        {"back\\slash \"q\"", "back\\slash \"q\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        writeFile(at("odd.bin"), c.header);
        expectFailure(run({"odd.bin"}), "File type should be 1FFE0FNI, is " + c.shown + "\n");
        EXPECT_FALSE(fs::exists(at("odd.e")));
    }
}

TEST_F(GrelvinRun, RefusesTheInputFileUnderAnotherName) {
    writeBox("in.bin");
    fs::create_directory(at("sub"));
    fs::create_symlink("in.bin", at("link.e"));
    fs::create_hard_link(at("in.bin"), at("hard.e"));
    const std::string original = readFile(at("in.bin"));
    // The five spellings are ./, absolute, a path through the parent directory, a symbolic link
    // and a hard link. None equals the string in.bin, so these are caught at the output open
    // rather than by the same-path check, and the input must survive byte for byte.
    for (const std::string& output :
         {std::string("./in.bin"), at("in.bin").string(), std::string("sub/../in.bin"),
          std::string("link.e"), std::string("hard.e")}) {
        SCOPED_TRACE(output);
        expectFailure(run({"in.bin", output}), "Error opening output file " + output + "\n");
        EXPECT_EQ(readFile(at("in.bin")), original);
    }
}

TEST_F(GrelvinRun, ReportsAnOutputThatCannotBeOpened) {
    writeBox("box.bin");
    fs::create_directory(at("dir.e"));
    // A missing parent directory and an existing directory both fail at the open.
    expectFailure(run({"box.bin", "nodir/out.e"}), "Error opening output file nodir/out.e\n");
    expectFailure(run({"box.bin", "dir.e"}), "Error opening output file dir.e\n");
    // An empty path names no file: nothing is created, not even a temporary.
    expectFailure(run({"box.bin", ""}), "Error opening output file \n");
    EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"box.bin", "dir.e"}));
}

TEST_F(GrelvinRun, ReadsItsInputFromAPipe) {
    const Bytes file = modelFile("box", "", "me");
    // The input is fed through standard input, and /dev/stdin is recorded in the COMMENT block
    // like any other path.
    const ProcessResult result =
        run({"/dev/stdin", "piped.e"}, std::string(file.data.begin(), file.data.end()));
    EXPECT_EQ(result.standardOutput, kBanner);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(at("piped.e")), emptyModelText("/dev/stdin"));
}

TEST_F(GrelvinRun, AFailedWriteIsReportedAndKeepsTheOldOutput) {
    writeBox("box.bin");
    const std::string input = readFile(at("box.bin"));
    // /dev/full fails every write, so this case runs only where that device exists.
    if (fs::exists("/dev/full")) {
        expectFailure(run({"box.bin", "/dev/full"}), "Error writing output file /dev/full\n");
    }
    writeFile(at("limited.e"), "old contents");
    // The limit of 100 makes the write fail partway through the text. The target keeps its old
    // contents, the input is unchanged, and the listing shows that no other file is left behind.
    expectFailure(run({"box.bin", "limited.e"}, {}, 100), "Error writing output file limited.e\n");
    EXPECT_EQ(readFile(at("limited.e")), "old contents");
    EXPECT_EQ(readFile(at("box.bin")), input);
    EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"box.bin", "limited.e"}));
}

TEST_F(GrelvinRun, HandlesPathsOfSeveralHundredBytes) {
    const std::string directory(200, 'd');
    const std::string stem(220, 's');
    fs::create_directory(at(directory));
    // The input path is 200 + 1 + 220 + 4 = 425 bytes long and the derived output 423 bytes.
    const std::string input = directory + "/" + stem + ".bin";
    writeBox(input);
    const ProcessResult result = run({input});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(at(directory + "/" + stem + ".e")), emptyModelText(input));

    // The explicit output is 200 + 1 + 240 + 2 = 443 bytes long.
    const std::string longOutput = directory + "/" + std::string(240, 'o') + ".e";
    EXPECT_EQ(run({input, longOutput}).exitStatus, 0);
    EXPECT_EQ(readFile(at(longOutput)), emptyModelText(input));
}

}  // namespace
}  // namespace grelvin
