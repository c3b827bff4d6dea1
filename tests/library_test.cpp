// The installed interface, used as a program that links the library would:
// the same text as the command, and each failure as its own result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "grelvin/grelvin.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;

bool appendTo(void* context, const char* data, std::size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

const fs::path kSample = fs::path(__FILE__).parent_path().parent_path() / "samples" / "ship.bin";

TEST(Library, ConvertsBytesAndFilesAsTheCommandDoes) {
    const std::string model = grelvin::testing::readFile(kSample);
    ASSERT_FALSE(model.empty());
    std::string text;
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(model.data()),
                                    model.size(), kSample.c_str(), {&text, appendTo}),
              grelvin::Result::converted);
    EXPECT_TRUE(text.starts_with("BEGIN \"ship\"\r\n"));
    EXPECT_TRUE(text.ends_with("\r\nEND\r\n"));

    const grelvin::testing::ScratchDirectory scratch;
    const std::string output = (scratch.path / "ship.e").string();
    long errorCode = -1;
    EXPECT_EQ(grelvin::convertFile(kSample.c_str(), output.c_str(), &errorCode),
              grelvin::Result::converted);
    EXPECT_TRUE(grelvin::testing::readFile(output) == text);
}

TEST(Library, ReportsEachFailureAsItsResult) {
    const grelvin::testing::ScratchDirectory scratch;
    const std::string missing = (scratch.path / "missing.bin").string();
    const std::string output = (scratch.path / "out.e").string();
    long errorCode = 0;
    EXPECT_EQ(grelvin::convertFile(missing.c_str(), output.c_str(), &errorCode),
              grelvin::Result::cannotOpenInput);
    EXPECT_EQ(errorCode, 2);

    const std::string archive = "PK\x03\x04 not a model";
    std::string text;
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(archive.data()),
                                    archive.size(), "a.zip", {&text, appendTo}),
              grelvin::Result::notAModel);
    EXPECT_EQ(text, "");

    const std::string model = grelvin::testing::readFile(kSample);
    const grelvin::Sink refusing{nullptr, [](void*, const char*, std::size_t) { return false; }};
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(model.data()),
                                    model.size(), "ship.bin", refusing),
              grelvin::Result::writeFailed);
    EXPECT_STREQ(grelvin::describeResult(grelvin::Result::notAModel),
                 "the input is not a binary model file");
}

// A new output gets the mode any program's new file gets under the process's
// umask, without the command's start-up; an existing output keeps its own.
TEST(Library, ANewOutputHonoursTheUmask) {
    const grelvin::testing::ScratchDirectory scratch;
    struct Case {
        mode_t umask;
        fs::perms created;
    };
    using fs::perms;
    const Case cases[] = {
        {077, perms::owner_read | perms::owner_write},
        {022, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
        {027, perms::owner_read | perms::owner_write | perms::group_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask);
        const fs::path output = scratch.path / "new.e";
        fs::remove(output);
        const mode_t previous = ::umask(c.umask);
        const grelvin::Result result =
            grelvin::convertFile(kSample.c_str(), output.c_str(), nullptr);
        const grelvin::Result replaced =
            grelvin::convertFile(kSample.c_str(), output.c_str(), nullptr);
        ::umask(previous);
        EXPECT_EQ(result, grelvin::Result::converted);
        EXPECT_EQ(replaced, grelvin::Result::converted);
        EXPECT_EQ(fs::status(output).permissions(), c.created);
    }
}

// Many threads of one host converting at once, into folders of their own and
// into one they share, the same output name included: each conversion keeps
// every guarantee (the host checks the outputs and that no temporary is left).
TEST(Library, ConcurrentConversionsInOneProcessEachKeepTheirGuarantees) {
    const grelvin::testing::ScratchDirectory scratch;
    const grelvin::testing::ProcessResult result = grelvin::testing::runProgram(
        GRELVIN_THREADED_HOST, {kSample.string(), scratch.path.string(), "8", "40"}, scratch.path);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
