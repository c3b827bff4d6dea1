/*
 * Serves a ServedFile's bytes to an input cursor through an InputSource callback, and converts a
 * model either through a cursor window of a chosen size or straight from memory, so tests can
 * compare both paths.
 */
#include "support/served_file.h"

#include <algorithm>
#include <vector>

namespace grelvin::testing {

namespace {

bool serve(void* context, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
           std::size_t& delivered) {
    auto& file = *static_cast<ServedFile*>(context);
    // The post-increment counts every read, the failing one included, so a failingRead of 0 fails
    // the very first read.
    if (file.reads++ == file.failingRead) {
        return false;
    }
    const std::uint64_t end = std::min<std::uint64_t>(file.bytes.size(), file.endsAt);
    // The count is clipped to whichever comes first, the bytes' end or endsAt. Example: 10 bytes,
    // endsAt 6, offset 4 and count 8 deliver 2. An offset at or past that end delivers 0, as at
    // end of file.
    delivered =
        offset >= end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, end - offset));
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset), delivered, buffer);
    return true;
}

}  // namespace

InputSource sourceOf(ServedFile& file) {
    return InputSource{&file, serve};
}

Converted convertThroughWindow(ServedFile& file, std::size_t windowSize) {
    std::vector<std::uint8_t> window(windowSize);
    InputCursor input = makeInputCursor(sourceOf(file), file.bytes.size(), std::span(window));
    Converted converted;
    converted.status = convertFromCursor(input, "in.bin", stringSink(converted.text));
    return converted;
}

Converted convertInMemory(std::span<const std::uint8_t> bytes) {
    Converted converted;
    converted.status = convertModel(bytes, "in.bin", stringSink(converted.text));
    return converted;
}

}  // namespace grelvin::testing
