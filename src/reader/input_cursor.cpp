#include "reader/input_cursor.h"

#include <algorithm>

namespace grelvin {

namespace {

bool windowHolds(const InputCursor& input, std::uint64_t offset, std::uint64_t count) {
    return offset >= input.windowStart && offset - input.windowStart <= input.windowSize &&
           count <= input.windowSize - (offset - input.windowStart);
}

// Refills the window from the source with the bytes from `offset` on. A read
// that ends early shows where the file now ends (another process may have cut
// it short); a failed read ends the file for every further read.
bool fillWindow(InputCursor& input, std::uint64_t offset) {
    if (input.source.read == nullptr || offset >= input.size) {
        return false;
    }
    const std::uint64_t wanted = std::min<std::uint64_t>(input.bufferSize, input.size - offset);
    std::size_t delivered = 0;
    if (!input.source.read(input.source.context, offset, input.buffer,
                           static_cast<std::size_t>(wanted), delivered) ||
        delivered > wanted) {
        input.failed = true;
        input.size = 0;
        input.windowSize = 0;
        return false;
    }
    input.window = input.buffer;
    input.windowStart = offset;
    input.windowSize = delivered;
    if (delivered < wanted) {
        input.size = offset + delivered;
    }
    return delivered != 0;
}

}  // namespace

InputCursor makeInputCursor(std::span<const std::uint8_t> bytes) {
    InputCursor input;
    input.window = bytes.data();
    input.windowSize = bytes.size();
    input.size = bytes.size();
    return input;
}

InputCursor makeInputCursor(InputSource source, std::uint64_t size,
                            std::span<std::uint8_t> buffer) {
    InputCursor input;
    input.buffer = buffer.data();
    input.bufferSize = buffer.size();
    input.source = source;
    input.size = size;
    return input;
}

std::uint32_t readBytesSlow(InputCursor& input, void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t delivered = 0;
    while (delivered < count && input.position < input.size) {
        if (!windowHolds(input, input.position, 1) && !fillWindow(input, input.position)) {
            break;
        }
        const std::uint64_t offset = input.position - input.windowStart;
        const auto piece = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(count - delivered, input.windowSize - offset));
        std::memcpy(out + delivered, input.window + offset, piece);
        delivered += piece;
        input.position += piece;
    }
    input.lastReadCount = delivered;
    input.deliveredTotal += delivered;
    return delivered;
}

void seekTo(InputCursor& input, std::int32_t position) {
    // A negative position cannot be reached by the chunk walk, which stops
    // before it; treat it as the end so that reads deliver nothing.
    input.position = position < 0 ? input.size : static_cast<std::uint64_t>(position);
}

void skipRecords(InputCursor& input, std::uint32_t recordSize, std::int64_t count) {
    if (count <= 0 || recordSize == 0) {
        return;
    }
    const std::uint64_t available = remainingBytes(input);
    const auto records = static_cast<std::uint64_t>(count);
    // count is below 2^63 and recordSize below 2^32; compare by division to
    // stay clear of overflow.
    if (records <= available / recordSize) {
        const std::uint64_t bytes = records * recordSize;
        input.position += bytes;
        input.deliveredTotal += bytes;
        input.lastReadCount = recordSize;
        return;
    }
    // The end comes first: the reads before it deliver whole records, one may
    // deliver a remainder, and the rest deliver nothing.
    const std::uint64_t lastStart = (records - 1) * static_cast<std::uint64_t>(recordSize);
    std::uint32_t lastDelivered = 0;
    if (records - 1 <= available / recordSize && lastStart < available) {
        lastDelivered = static_cast<std::uint32_t>(available - lastStart);
    }
    input.position += available;
    input.deliveredTotal += available;
    input.lastReadCount = lastDelivered;
}

std::uint32_t peekBytes(InputCursor& input, std::uint64_t offset, void* destination,
                        std::uint32_t count) {
    if (offset >= input.size || count == 0) {
        return 0;
    }
    const auto wanted =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, input.size - offset));
    if (!windowHolds(input, offset, wanted) && !fillWindow(input, offset)) {
        return 0;
    }
    const std::uint64_t start = offset - input.windowStart;
    const auto delivered =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, input.windowSize - start));
    std::memcpy(destination, input.window + start, delivered);
    return delivered;
}

std::uint64_t wholeRecordsAt(InputCursor& input, std::uint32_t recordSize, std::uint64_t count,
                             const std::uint8_t*& bytes) {
    if (recordSize == 0 || count == 0 || remainingBytes(input) < recordSize) {
        return 0;
    }
    if (!windowHolds(input, input.position, recordSize) && !fillWindow(input, input.position)) {
        return 0;
    }
    const std::uint64_t offset = input.position - input.windowStart;
    const std::uint64_t held = (input.windowSize - offset) / recordSize;
    bytes = input.window + offset;
    return std::min(held, count);
}

void passRecords(InputCursor& input, std::uint32_t recordSize, std::uint64_t records) {
    if (records == 0) {
        return;
    }
    const std::uint64_t bytes = records * recordSize;
    input.position += bytes;
    input.deliveredTotal += bytes;
    input.lastReadCount = recordSize;
}

}  // namespace grelvin
