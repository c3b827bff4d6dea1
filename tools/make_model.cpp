// Writes generated binary model files for benchmarks and batch runs:
//   make_model max OUT               the maximum-capacity model
//   make_model shared OUT            the same with every part naming all its triangles
//   make_model random SIZE SEED OUT  a model of about SIZE bytes
//   make_model small COUNT DIR       COUNT small varied models DIR/small_NNNNN.bin
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/model_generator.h"
#include "support/process_runner.h"

namespace {

using grelvin::testing::Bytes;

// Printed by usage() for an unknown mode, a wrong argument count, or a SIZE, SEED or COUNT that is
// not a whole decimal number.
constexpr std::string_view kUsage =
    "usage: make_model max OUT\n"
    "       make_model shared OUT\n"
    "       make_model random SIZE SEED OUT\n"
    "       make_model small COUNT DIR\n";

// Reports a failed write on stderr and returns false, which main turns into exit status 1.
bool writeBytes(const std::string& path, const Bytes& bytes) {
    if (!grelvin::testing::writeFile(path, bytes)) {
        std::fprintf(stderr, "make_model: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Succeeds only when the whole text is an unsigned decimal that fits in 64 bits: "12" parses,
// while "12x", "", "-1" and overflowing values fail.
bool parseNumber(std::string_view text, std::uint64_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// Status 2 marks a usage error, apart from status 1 for a failed write.
int usage() {
    std::fputs(kUsage.data(), stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace grelvin::testing;
    if (argc < 2) {
        return usage();
    }
    const std::string_view mode = argv[1];
    // Each mode matches only with its exact argument count; anything else falls through to usage.
    if (mode == "max" && argc == 3) {
        return writeBytes(argv[2], generateModel(maximumModelShape(), 1)) ? 0 : 1;
    }
    if (mode == "shared" && argc == 3) {
        return writeBytes(argv[2], generateModel(sharedPartsModelShape(), 1)) ? 0 : 1;
    }
    if (mode == "random" && argc == 5) {
        std::uint64_t size = 0;
        std::uint64_t seed = 0;
        if (!parseNumber(argv[2], size) || !parseNumber(argv[3], seed)) {
            return usage();
        }
        return writeBytes(argv[4], generateModel(randomModelShape(size, seed), seed)) ? 0 : 1;
    }
    if (mode == "small" && argc == 4) {
        std::uint64_t count = 0;
        if (!parseNumber(argv[2], count)) {
            return usage();
        }
        const std::filesystem::path directory = argv[3];
        std::error_code error;
        // The error code keeps create_directories from throwing, and its value is not checked, so
        // only a failed write stops the run.
        std::filesystem::create_directories(directory, error);
        for (std::uint64_t i = 0; i < count; ++i) {
            char name[32];
            // Zero-pads to five digits, so i = 7 gives small_00007.bin; larger indices grow wider,
            // and 32 bytes hold any 64-bit value.
            std::snprintf(name, sizeof name, "small_%05llu.bin",
                          static_cast<unsigned long long>(i));
            // Index i picks the shape and is also the generation seed; the first failed write ends
            // with status 1 and leaves earlier files in place.
            if (!writeBytes((directory / name).string(), generateModel(smallModelShape(i), i))) {
                return 1;
            }
        }
        return 0;
    }
    return usage();
}
