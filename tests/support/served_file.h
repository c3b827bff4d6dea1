#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "conversion/convert_model.h"
#include "reader/input_cursor.h"

namespace grelvin::testing {

// A file in memory served to a cursor as a source, as a file on disk is: it
// can fail its Nth read, or end early as a file cut short by another process
// while it is read.
struct ServedFile {
    std::span<const std::uint8_t> bytes;
    std::size_t failingRead = std::numeric_limits<std::size_t>::max();
    std::uint64_t endsAt = std::numeric_limits<std::uint64_t>::max();
    std::size_t reads = 0;
};

InputSource sourceOf(ServedFile& file);

struct Converted {
    ConversionStatus status = ConversionStatus::converted;
    std::string text;
};

// The conversion of the served file read through a window of `windowSize`
// bytes, and of bytes held whole in memory.
Converted convertThroughWindow(ServedFile& file, std::size_t windowSize);
Converted convertInMemory(std::span<const std::uint8_t> bytes);

}  // namespace grelvin::testing
