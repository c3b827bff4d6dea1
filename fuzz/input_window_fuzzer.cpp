// A file read through a window refilled on demand must convert byte for byte
// as the same bytes held whole in memory. The first byte of the input sets
// the window's size (12 to 267 bytes, so that records, strings and chunk
// headers fall across its edges everywhere); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "support/served_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t windowSize = 12 + std::size_t{data[0]};
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    grelvin::testing::ServedFile served{file};
    const grelvin::testing::Converted windowed =
        grelvin::testing::convertThroughWindow(served, windowSize);
    const grelvin::testing::Converted whole = grelvin::testing::convertInMemory(file);
    if (windowed.status != whole.status || windowed.text != whole.text) {
        std::fprintf(stderr,
                     "input_window_fuzzer: window of %zu bytes differs (%zu against %zu bytes)\n",
                     windowSize, windowed.text.size(), whole.text.size());
        std::abort();
    }
    return 0;
}
