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

namespace grelvin {
namespace {

namespace fs = std::filesystem;

// A file in memory served as a source: it can fail its Nth read, or end
// early as a file cut short by another process while it is read.
struct ServedFile {
    std::span<const std::uint8_t> bytes;
    std::size_t failingRead = std::numeric_limits<std::size_t>::max();
    std::uint64_t endsAt = std::numeric_limits<std::uint64_t>::max();
    std::size_t reads = 0;
};

bool serve(void* context, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
           std::size_t& delivered) {
    auto& file = *static_cast<ServedFile*>(context);
    if (file.reads++ == file.failingRead) {
        return false;
    }
    const std::uint64_t end = std::min<std::uint64_t>(file.bytes.size(), file.endsAt);
    delivered = offset >= end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, end - offset));
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset), delivered, buffer);
    return true;
}

std::vector<std::uint8_t> randomModel(std::uint64_t size, std::uint64_t seed) {
    return testing::generateModel(testing::randomModelShape(size, seed), seed).data;
}

struct Converted {
    ConversionStatus status;
    std::string text;
};

Converted convertThroughWindow(ServedFile& file, std::size_t windowSize) {
    std::vector<std::uint8_t> window(windowSize);
    InputCursor input =
        makeInputCursor(InputSource{&file, serve}, file.bytes.size(), std::span(window));
    Converted converted;
    converted.status = convertFromCursor(input, "in.bin", stringSink(converted.text));
    return converted;
}

Converted convertInMemory(std::span<const std::uint8_t> bytes) {
    Converted converted;
    converted.status = convertModel(bytes, "in.bin", stringSink(converted.text));
    return converted;
}

// The seed corpus of the conversion fuzzer holds every chunk kind, odd
// counts and framing and files cut at telling places; the regression inputs
// and a generated model add records that straddle many windows.
std::vector<std::vector<std::uint8_t>> sampleFiles() {
    std::vector<std::vector<std::uint8_t>> files;
    const fs::path root = fs::path(__FILE__).parent_path().parent_path();
    for (const fs::path& directory : {root / "fuzz" / "corpus" / "convert", root / "tests" / "regression"}) {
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
    for (const std::size_t end : {std::size_t{0}, std::size_t{10}, std::size_t{3000},
                                  model.size() / 2, model.size() - 1}) {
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
