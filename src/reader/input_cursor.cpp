#include "reader/input_cursor.h"

#include <algorithm>

namespace grelvin {

bool InputCursor::windowHolds(std::uint64_t offset, std::uint64_t count) const {
    return offset >= windowStart_ && offset - windowStart_ <= windowSize_ &&
           count <= windowSize_ - (offset - windowStart_);
}

// Refills the window from the source with the bytes from `offset` on. A read
// that ends early shows where the file now ends (another process may have cut
// it short); a failed read ends the file for every further read.
bool InputCursor::fillWindow(std::uint64_t offset) {
    if (source_.read == nullptr || offset >= size_) {
        return false;
    }
    const std::uint64_t wanted = std::min<std::uint64_t>(bufferSize_, size_ - offset);
    std::size_t delivered = 0;
    if (!source_.read(source_.context, offset, buffer_, static_cast<std::size_t>(wanted),
                      delivered) ||
        delivered > wanted) {
        failed_ = true;
        size_ = 0;
        windowSize_ = 0;
        return false;
    }
    window_ = buffer_;
    windowStart_ = offset;
    windowSize_ = delivered;
    if (delivered < wanted) {
        size_ = offset + delivered;
    }
    return delivered != 0;
}

std::uint32_t InputCursor::readSlow(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t delivered = 0;
    while (delivered < count && position_ < size_) {
        if (!windowHolds(position_, 1) && !fillWindow(position_)) {
            break;
        }
        const std::uint64_t offset = position_ - windowStart_;
        const auto piece = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(count - delivered, windowSize_ - offset));
        std::memcpy(out + delivered, window_ + offset, piece);
        delivered += piece;
        position_ += piece;
    }
    lastReadCount_ = delivered;
    deliveredTotal_ += delivered;
    return delivered;
}

void InputCursor::seek(std::int32_t position) {
    // A negative position cannot be reached by the chunk walk, which stops
    // before it; treat it as the end so that reads deliver nothing.
    position_ = position < 0 ? size_ : static_cast<std::uint64_t>(position);
}

void InputCursor::skip(std::uint32_t recordSize, std::int64_t count) {
    if (count <= 0 || recordSize == 0) {
        return;
    }
    const std::uint64_t available = position_ < size_ ? size_ - position_ : 0;
    const auto records = static_cast<std::uint64_t>(count);
    // count is below 2^63 and recordSize below 2^32; compare by division to
    // stay clear of overflow.
    if (records <= available / recordSize) {
        const std::uint64_t bytes = records * recordSize;
        position_ += bytes;
        deliveredTotal_ += bytes;
        lastReadCount_ = recordSize;
        return;
    }
    // The end comes first: the reads before it deliver whole records, one may
    // deliver a remainder, and the rest deliver nothing.
    const std::uint64_t lastStart = (records - 1) * static_cast<std::uint64_t>(recordSize);
    std::uint32_t lastDelivered = 0;
    if (records - 1 <= available / recordSize && lastStart < available) {
        lastDelivered = static_cast<std::uint32_t>(available - lastStart);
    }
    position_ += available;
    deliveredTotal_ += available;
    lastReadCount_ = lastDelivered;
}

std::uint32_t InputCursor::peek(std::uint64_t offset, void* destination, std::uint32_t count) {
    if (offset >= size_ || count == 0) {
        return 0;
    }
    const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size_ - offset));
    if (!windowHolds(offset, wanted) && !fillWindow(offset)) {
        return 0;
    }
    const std::uint64_t start = offset - windowStart_;
    const auto delivered =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, windowSize_ - start));
    std::memcpy(destination, window_ + start, delivered);
    return delivered;
}

std::uint64_t InputCursor::wholeRecordsAt(std::uint32_t recordSize, std::uint64_t count,
                                          const std::uint8_t*& bytes) {
    const std::uint64_t available = position_ < size_ ? size_ - position_ : 0;
    if (recordSize == 0 || count == 0 || available < recordSize) {
        return 0;
    }
    if (!windowHolds(position_, recordSize) && !fillWindow(position_)) {
        return 0;
    }
    const std::uint64_t offset = position_ - windowStart_;
    const std::uint64_t held = (windowSize_ - offset) / recordSize;
    bytes = window_ + offset;
    return std::min(held, count);
}

void InputCursor::passRecords(std::uint32_t recordSize, std::uint64_t records) {
    if (records == 0) {
        return;
    }
    const std::uint64_t bytes = records * recordSize;
    position_ += bytes;
    deliveredTotal_ += bytes;
    lastReadCount_ = recordSize;
}

}  // namespace grelvin
