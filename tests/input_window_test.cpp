// A file read through a window that is refilled on demand must convert byte
// for byte as the same file held whole in memory, whatever the window's size,
// and a read that fails must fail the conversion rather than end the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "conversion/convert_model.h"
#include "support/model_generator.h"
#include "support/process_runner.h"
#include "support/served_file.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;

using testing::Converted;
using testing::convertInMemory;
using testing::convertThroughWindow;
using testing::ServedFile;

std::vector<std::uint8_t> randomModel(std::uint64_t size, std::uint64_t seed) {
    return testing::generateModel(testing::randomModelShape(size, seed), seed).data;
}

// The seed corpus of the conversion fuzzer holds every chunk kind, odd
// counts and framing and files cut at telling places; the regression inputs
// and a generated model add records that straddle many windows.
std::vector<std::vector<std::uint8_t>> sampleFiles() {
    std::vector<std::vector<std::uint8_t>> files;
    const fs::path root = fs::path(__FILE__).parent_path().parent_path();
    for (const fs::path& directory :
         {root / "fuzz" / "corpus" / "convert", root / "tests" / "regression"}) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.is_regular_file() && entry.path().extension() != ".md") {
                const std::string bytes = testing::readFile(entry.path());
                files.emplace_back(bytes.begin(), bytes.end());
            }
        }
    }
    files.push_back(randomModel(20000, 7));
    return files;
}

TEST(InputWindow, EveryWindowSizeConvertsAsTheWholeFileInMemory) {
    const std::vector<std::vector<std::uint8_t>> files = sampleFiles();
    ASSERT_GT(files.size(), 20U);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Converted expected = convertInMemory(files[f]);
        // 12 bytes hold one chunk header, the least a window must hold.
        for (const std::size_t windowSize : {12U, 13U, 47U, 64U, 4096U}) {
            SCOPED_TRACE(::testing::Message() << "file " << f << ", window " << windowSize);
            ServedFile file{files[f]};
            const Converted converted = convertThroughWindow(file, windowSize);
            EXPECT_EQ(converted.status, expected.status);
            EXPECT_TRUE(converted.text == expected.text);
        }
    }
}

TEST(InputWindow, AFailedReadFailsTheConversionWhereverItHappens) {
    const std::vector<std::uint8_t> model = randomModel(5000, 3);
    ServedFile counting{model};
    ASSERT_EQ(convertThroughWindow(counting, 256).status, ConversionStatus::converted);
    ASSERT_GT(counting.reads, 10U);
    for (std::size_t failing = 0; failing < counting.reads; ++failing) {
        SCOPED_TRACE(failing);
        ServedFile file{model};
        file.failingRead = failing;
        EXPECT_EQ(convertThroughWindow(file, 256).status, ConversionStatus::readFailed);
    }
}

// The end moves to where the reads stop delivering: no crash, no read error,
// a complete text of what could be read.
TEST(InputWindow, AFileCutShortWhileItIsReadConvertsAsFarAsItGoes) {
    const std::vector<std::uint8_t> model = randomModel(5000, 4);
    for (const std::size_t end :
         {std::size_t{0}, std::size_t{10}, std::size_t{3000}, model.size() / 2, model.size() - 1}) {
        SCOPED_TRACE(end);
        ServedFile file{model};
        file.endsAt = end;
        const Converted converted = convertThroughWindow(file, 1000);
        if (end < 16) {
            // The header itself was cut: decided on the same bytes.
            const Converted expected = convertInMemory(std::span(model).first(end));
            EXPECT_EQ(converted.status, expected.status);
            EXPECT_TRUE(converted.text == expected.text);
            continue;
        }
        EXPECT_EQ(converted.status, ConversionStatus::converted);
        EXPECT_TRUE(converted.text.ends_with("\r\nEND\r\n"));
    }
}

}  // namespace
}  // namespace grelvin
