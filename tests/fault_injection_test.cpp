// Faults around the real executable on real models: writes that fail part way
// through the output, outputs that cannot be opened, inputs reached through
// pipes, links and other spellings. Each case checks the exact console text,
// the exit status and everything on disk afterwards: the input is never
// changed, an output that existed survives every failure that comes before
// writing starts, and a failed write leaves no truncated model behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/conversion_checks.h"
#include "support/executable_fixture.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::convertToText;
using testing::directoryListing;
using testing::ProcessResult;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

using testing::kBanner;

// A file's bytes and modification time, to show it was left alone.
struct FileState {
    std::string bytes;
    struct timespec modified {};
};

FileState stateOf(const fs::path& path) {
    FileState state;
    state.bytes = readFile(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        state.modified = status.st_mtim;
    }
    return state;
}

void expectUnchanged(const fs::path& path, const FileState& before) {
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(fs::exists(path));
    const FileState after = stateOf(path);
    EXPECT_TRUE(after.bytes == before.bytes) << "contents changed";
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

class FaultInjection : public testing::ExecutableTest {
protected:
    // A generated model whose text takes several 64 KiB blocks.
    const Bytes model = testing::generateModel(testing::randomModelShape(120000, 7), 7);

    void expectRun(const ProcessResult& result, int status, const std::string& message) {
        EXPECT_EQ(result.standardOutput, kBanner + message);
        EXPECT_EQ(result.exitStatus, status);
    }
};

TEST_F(FaultInjection, TheModelTakesSeveralOutputBlocks) {
    EXPECT_GT(convertToText(model, "model.bin").size(), 4U * 65536U);
}

TEST_F(FaultInjection, AWriteThatFailsMidwayKeepsTheOldOutputAndTheInputIntact) {
    writeFile(at("model.bin"), model);
    const FileState input = stateOf(at("model.bin"));

    if (fs::exists("/dev/full")) {
        expectRun(run({"model.bin", "/dev/full"}), 1, "Error writing output file /dev/full\n");
        expectUnchanged(at("model.bin"), input);
    }

    // The limit falls inside the fourth block: three blocks reach the disk
    // before the write fails.
    expectRun(run({"model.bin"}, {}, 3 * 65536 + 1000), 1, "Error writing output file model.e\n");
    EXPECT_EQ(directoryListing(scratch.path), std::vector<std::string>{"model.bin"});
    writeFile(at("model.e"), std::string(500000, 'o'));
    const FileState old = stateOf(at("model.e"));
    expectRun(run({"model.bin"}, {}, 3 * 65536 + 1000), 1, "Error writing output file model.e\n");
    expectUnchanged(at("model.e"), old);
    EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"model.bin", "model.e"}));
    expectUnchanged(at("model.bin"), input);

    // The same through a link to the output: the link stays, and so does
    // what the file it names held.
    writeFile(at("target.e"), "old");
    fs::create_symlink("target.e", at("link.e"));
    expectRun(run({"model.bin", "link.e"}, {}, 2 * 65536 + 10), 1,
              "Error writing output file link.e\n");
    EXPECT_TRUE(fs::is_symlink(at("link.e")));
    EXPECT_EQ(readFile(at("target.e")), "old");
    expectUnchanged(at("model.bin"), input);
    fs::remove(at("link.e"));
    fs::remove(at("target.e"));

    // With room enough, the same run converts.
    expectRun(run({"model.bin"}, {}, 64L * 1024 * 1024), 0, "");
    EXPECT_EQ(readFile(at("model.e")), convertToText(model, "model.bin"));
    expectUnchanged(at("model.bin"), input);
}

// Every failure that comes before the output is written leaves an existing
// output file exactly as it was, and the input too.
TEST_F(FaultInjection, AnExistingOutputSurvivesEveryFailureBeforeWriting) {
    writeFile(at("model.bin"), model);
    writeFile(at("wrong.bin"), Bytes().raw("1FFE0FNX").zeros(8).append(model));
    fs::create_directory(at("folder.bin"));
    writeFile(at("precious.e"), "the user's own work\n");
    fs::create_symlink("model.bin", at("link-to-input.e"));
    const FileState input = stateOf(at("model.bin"));
    const FileState output = stateOf(at("precious.e"));

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"wrong.bin", "precious.e"}, "File type should be 1FFE0FNI, is 1FFE0FNX\n"},
        {{"missing.bin", "precious.e"}, "Can't open input file! Status = 2\n"},
        {{"folder.bin", "precious.e"}, "Can't open input file! Status = 21\n"},
        {{"model.bin", "link-to-input.e"}, "Error opening output file link-to-input.e\n"},
        {{"precious.e", "precious.e"},
         "Input file and Output file cannot be the same! precious.e\n"},
        {{"model.bin", "precious.e", "extra"}, "Usage: Grelvin Infile <Outfile>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        expectRun(run(c.arguments), 1, c.message);
        expectUnchanged(at("precious.e"), output);
        expectUnchanged(at("model.bin"), input);
    }
    EXPECT_EQ(directoryListing(scratch.path),
              (std::vector<std::string>{"folder.bin", "link-to-input.e", "model.bin", "precious.e",
                                        "wrong.bin"}));
}

// A pipe delivers the model in pieces; the text is the same as from a file.
TEST_F(FaultInjection, AModelLargerThanAPipeBufferConvertsThroughThePipe) {
    const std::string bytes(model.data.begin(), model.data.end());
    ASSERT_GT(bytes.size(), 65536U);
    expectRun(run({"/dev/stdin", "piped.e"}, bytes), 0, "");
    EXPECT_EQ(readFile(at("piped.e")), convertToText(model, "/dev/stdin"));
}

// A symbolic link, a hard link and another spelling of the path reach the
// same file: the text differs only in the path it names, and the input and
// its links stay as they were.
TEST_F(FaultInjection, TheSameFileUnderOtherNamesConvertsAlike) {
    fs::create_directory(at("sub"));
    writeFile(at("model.bin"), model);
    fs::create_symlink("model.bin", at("soft.bin"));
    fs::create_hard_link(at("model.bin"), at("hard.bin"));
    const FileState input = stateOf(at("model.bin"));

    const std::pair<std::string, std::string> cases[] = {
        {"soft.bin", "soft.e"},
        {"hard.bin", "hard.e"},
        {"./sub/../model.bin", "./sub/../model.e"},
        {at("model.bin").string(), at("model.e").string()},
    };
    for (const auto& [inputPath, outputPath] : cases) {
        SCOPED_TRACE(inputPath);
        expectRun(run({inputPath}), 0, "");
        EXPECT_EQ(readFile(outputPath.front() == '/' ? fs::path(outputPath) : at(outputPath)),
                  convertToText(model, inputPath));
        expectUnchanged(at("model.bin"), input);
        EXPECT_TRUE(fs::is_symlink(at("soft.bin")));
    }
    EXPECT_EQ(fs::hard_link_count(at("model.bin")), 2U);
}

// Paths of several hundred bytes in all, and a name longer than a directory
// entry can be: the first convert, the second fail with the system's error
// and leave everything as it was.
TEST_F(FaultInjection, LongPathsConvertOrFailCleanly) {
    std::string directory;
    for (int depth = 0; depth < 4; ++depth) {
        directory += std::string(120, static_cast<char>('a' + depth)) + "/";
    }
    fs::create_directories(at(directory));
    const std::string inputPath = directory + std::string(200, 'm') + ".bin";
    writeFile(at(inputPath), model);
    const FileState input = stateOf(at(inputPath));

    const std::string outputPath = directory + std::string(250, 'o') + ".e";
    expectRun(run({inputPath, outputPath}), 0, "");
    EXPECT_EQ(readFile(at(outputPath)), convertToText(model, inputPath));

    const std::string tooLongName = directory + std::string(300, 'x') + ".e";
    writeFile(at(directory + "keep.e"), "keep");
    expectRun(run({inputPath, tooLongName}), 1, "Error opening output file " + tooLongName + "\n");
    expectRun(run({tooLongName + ".bin", directory + "keep.e"}), 1,
              "Can't open input file! Status = 36\n");
    EXPECT_EQ(readFile(at(directory + "keep.e")), "keep");
    expectUnchanged(at(inputPath), input);
}

// Output paths as long as the system accepts (4,095 bytes) convert, though
// the temporary's full path beside the output is longer; one byte more and
// the system refuses the path itself. The tree is made, read and removed
// with paths relative to the scratch directory, as the converter sees them:
// its absolute paths would be longer than any path the system takes.
TEST_F(FaultInjection, PathsAsLongAsTheSystemAcceptsConvert) {
    writeFile(at("model.bin"), model);
    const std::string text = convertToText(model, "model.bin");
    std::string deep;  // 16 directories of 250 bytes: 4,016 bytes
    for (int depth = 0; depth < 16; ++depth) {
        deep += std::string(250, static_cast<char>('a' + depth)) + "/";
    }
    ASSERT_EQ(testing::runProgram("/bin/mkdir", {"-p", deep}, scratch.path).exitStatus, 0);
    for (const std::size_t length : {4080U, 4090U, 4095U}) {
        SCOPED_TRACE(length);
        const std::string output = deep + std::string(length - deep.size() - 2, 'o') + ".e";
        ASSERT_EQ(output.size(), length);
        expectRun(run({"model.bin", output}), 0, "");
        // Again, now replacing the output.
        expectRun(run({"model.bin", output}), 0, "");
        EXPECT_TRUE(testing::runProgram("/bin/cat", {output}, scratch.path).standardOutput == text);
    }
    const std::string tooLong = deep + std::string(78, 'o') + ".e";
    ASSERT_EQ(tooLong.size(), 4096U);
    expectRun(run({"model.bin", tooLong}), 1, "Error opening output file " + tooLong + "\n");
    const ProcessResult temporaries =
        testing::runProgram("/usr/bin/find", {".", "-name", "*.grelvin-*"}, scratch.path);
    EXPECT_EQ(temporaries.exitStatus, 0);
    EXPECT_EQ(temporaries.standardOutput, "");
    ASSERT_EQ(testing::runProgram("/bin/rm", {"-rf", deep.substr(0, 250)}, scratch.path).exitStatus,
              0);
}

// In a sticky directory (/tmp and its like) only the owner of a file or of
// the directory may replace the file. A run by anyone else fails as an
// output that cannot be opened, before anything is written; the owner's
// runs, and runs that create a new file, convert. Root may replace any file.
TEST_F(FaultInjection, InAStickyDirectoryOnlyTheOwnerReplacesAFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give files to another user and run the converter as that "
                        "user (root itself is not bound by the sticky rule)";
    }
#ifdef GRELVIN_COVERAGE
    GTEST_SKIP() << "a coverage build's converter run as another user cannot write its counts "
                    "and says so on standard error";
#endif
    const std::string setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv)) {
        GTEST_SKIP() << "needs setpriv (util-linux) to run the converter as another user";
    }
    constexpr uid_t kOther = 65534;
    // The other user reaches the scratch directory, the model and a copy of
    // the converter.
    fs::permissions(scratch.path,
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::copy_file(GRELVIN_EXECUTABLE, at("grelvin"));
    fs::permissions(at("grelvin"), fs::perms::owner_all | fs::perms::group_exec |
                                       fs::perms::others_exec | fs::perms::others_read);
    writeFile(at("model.bin"), model);
    fs::permissions(at("model.bin"), fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read);
    const std::string text = convertToText(model, "model.bin");
    fs::create_directory(at("shared"));
    fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
    writeFile(at("shared/root.e"), "root's");
    writeFile(at("shared/other.e"), "other's");
    ASSERT_EQ(::chown(at("shared/other.e").c_str(), kOther, kOther), 0);
    const auto runAsOther = [&](const std::string& output) {
        const std::string user = std::to_string(kOther);
        ProcessResult result =
            testing::runProgram(setpriv,
                                {"--reuid=" + user, "--regid=" + user, "--clear-groups",
                                 at("grelvin").string(), "model.bin", output},
                                scratch.path);
        EXPECT_EQ(result.standardError, "");
        return result;
    };

    expectRun(runAsOther("shared/root.e"), 1, "Error opening output file shared/root.e\n");
    EXPECT_EQ(readFile(at("shared/root.e")), "root's");
    expectRun(runAsOther("shared/other.e"), 0, "");
    EXPECT_TRUE(readFile(at("shared/other.e")) == text);
    expectRun(runAsOther("shared/new.e"), 0, "");
    EXPECT_TRUE(readFile(at("shared/new.e")) == text);
    struct stat status {};
    ASSERT_EQ(::stat(at("shared/new.e").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOther);

    writeFile(at("shared/other.e"), "other's");
    expectRun(run({"model.bin", "shared/other.e"}), 0, "");
    EXPECT_TRUE(readFile(at("shared/other.e")) == text);
    ASSERT_EQ(::stat(at("shared/other.e").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOther);
    EXPECT_EQ(directoryListing(at("shared")),
              (std::vector<std::string>{"new.e", "other.e", "root.e"}));
}

}  // namespace
}  // namespace grelvin

namespace grelvin {
namespace {

// What an existing output keeps when it is replaced: its permission bits; a
// symbolic link stays a link to the replaced file; a name with other hard
// links is replaced alone, the other names keeping the old model; a failed
// write changes none of them.
TEST_F(FaultInjection, AReplacedOutputKeepsItsModeAndItsLinks) {
    writeFile(at("model.bin"), model);
    const std::string newText = convertToText(model, "model.bin");

    writeFile(at("model.e"), "old");
    fs::permissions(at("model.e"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only root may give a file to another owner, and so keep it.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(at("model.e").c_str(), 4242, 4343), 0);
    }
    expectRun(run({"model.bin"}), 0, "");
    EXPECT_TRUE(readFile(at("model.e")) == newText);
    EXPECT_EQ(fs::status(at("model.e")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (root) {
        struct stat status {};
        ASSERT_EQ(::stat(at("model.e").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 4242U);
        EXPECT_EQ(status.st_gid, 4343U);
    }

    fs::create_directory(at("elsewhere"));
    writeFile(at("elsewhere/target.e"), "old");
    fs::create_symlink("elsewhere/target.e", at("link.e"));
    expectRun(run({"model.bin", "link.e"}, {}, 2 * 65536 + 10), 1,
              "Error writing output file link.e\n");
    EXPECT_EQ(readFile(at("elsewhere/target.e")), "old");
    expectRun(run({"model.bin", "link.e"}), 0, "");
    EXPECT_TRUE(fs::is_symlink(at("link.e")));
    EXPECT_TRUE(readFile(at("elsewhere/target.e")) == newText);
    EXPECT_EQ(directoryListing(at("elsewhere")), std::vector<std::string>{"target.e"});

    writeFile(at("one.e"), "old");
    fs::create_hard_link(at("one.e"), at("other.e"));
    expectRun(run({"model.bin", "one.e"}, {}, 2 * 65536 + 10), 1,
              "Error writing output file one.e\n");
    EXPECT_EQ(readFile(at("one.e")), "old");
    EXPECT_EQ(readFile(at("other.e")), "old");
    expectRun(run({"model.bin", "one.e"}), 0, "");
    EXPECT_TRUE(readFile(at("one.e")) == newText);
    EXPECT_EQ(readFile(at("other.e")), "old");
    EXPECT_EQ(fs::hard_link_count(at("other.e")), 1U);

    // A dangling link: the file it names is created.
    fs::create_symlink("made.e", at("dangling.e"));
    expectRun(run({"model.bin", "dangling.e"}), 0, "");
    EXPECT_TRUE(fs::is_symlink(at("dangling.e")));
    EXPECT_TRUE(readFile(at("made.e")) == newText);
}

// A pipe or a device as the output is written in place, as a stream.
TEST_F(FaultInjection, StandardOutputAndDevicesAreWrittenInPlace) {
    writeFile(at("model.bin"), model);
    expectRun(run({"model.bin", "/dev/null"}), 0, "");
    EXPECT_TRUE(fs::exists("/dev/null"));
    const ProcessResult result = run({"model.bin", "/dev/stdout"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.standardOutput == kBanner + convertToText(model, "model.bin"));
}

}  // namespace
}  // namespace grelvin

namespace grelvin {
namespace {

// A read that fails with EIO, made by the system-call tracer on the real
// executable, wherever it falls in the input: an error of its own, never a
// well-formed short model, and an existing output kept.
TEST_F(FaultInjection, AFailingReadOfTheInputIsAnError) {
    const std::string tracer = "/usr/bin/strace";
    if (!fs::exists(tracer)) {
        GTEST_SKIP() << "strace is not installed";
    }
    // Read through several windows, so that a later read can fail too.
    writeFile(at("large.bin"), testing::generateModel(testing::randomModelShape(2000000, 9), 9));
    writeFile(at("large.e"), "old");
    for (const int firstFailing : {1, 2, 6}) {
        SCOPED_TRACE(firstFailing);
        const ProcessResult result = testing::runProgram(
            tracer,
            {"-qq", "-o", "/dev/null", "-P", "large.bin", "-e", "trace=pread64,read", "-e",
             "inject=pread64,read:error=EIO:when=" + std::to_string(firstFailing) + "+",
             GRELVIN_EXECUTABLE, "large.bin"},
            scratch.path);
        expectRun(result, 1, "Error reading input file large.bin\n");
        EXPECT_EQ(readFile(at("large.e")), "old");
        EXPECT_EQ(directoryListing(scratch.path),
                  (std::vector<std::string>{"large.bin", "large.e"}));
    }
}

}  // namespace
}  // namespace grelvin
