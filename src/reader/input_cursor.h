#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace grelvin {

// Records, values and matrices of the file are copied into their structs as
// they lie on disk: little-endian two's complement and IEEE-754 floats.
static_assert(std::endian::native == std::endian::little,
              "records of the binary model file are copied into structs as little-endian bytes");

// Where the bytes of a file come from when they are not all in memory: `read`
// delivers up to `count` bytes at `offset`, fewer only at the end of the
// file, and returns false when the read failed.
struct InputSource {
    void* context = nullptr;
    bool (*read)(void* context, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
                 std::size_t& delivered) = nullptr;
};

// The one door to the bytes of a binary model file: a bounds-checked read
// position over a window of the file. The window is the whole file when it is
// held in memory; otherwise it is refilled from the source around the
// position on demand, so a file of any size costs one window of memory.
//
// Every read delivers at most the bytes left before the end of the file,
// never touches the part of a destination it does not fill, and keeps the
// counts the chunk walk tests. The state is the cursor's own: only its
// functions move the position or change a count. The free functions below
// are the interface the decoders use.
class InputCursor {
public:
    InputCursor() = default;
    // A cursor over a file held whole in memory.
    explicit InputCursor(std::span<const std::uint8_t> bytes)
        : window_(bytes.data()), windowSize_(bytes.size()), size_(bytes.size()) {}
    // A cursor over a file of `size` bytes read from `source` through
    // `buffer`, which must hold at least one chunk header and one record of
    // any kind.
    InputCursor(InputSource source, std::uint64_t size, std::span<std::uint8_t> buffer)
        : buffer_(buffer.data()), bufferSize_(buffer.size()), source_(source), size_(size) {}

    // Copies up to `count` bytes at the read position into `destination`,
    // moves the position past them and records the number delivered in
    // lastReadCount.
    std::uint32_t read(void* destination, std::uint32_t count) {
        const std::uint64_t offset = position_ - windowStart_;
        if (count != 0 && position_ >= windowStart_ && offset <= windowSize_ &&
            count <= windowSize_ - offset) {
            std::memcpy(destination, window_ + offset, count);
            position_ += count;
            lastReadCount_ = count;
            deliveredTotal_ += count;
            return count;
        }
        return readSlow(destination, count);
    }

    void seek(std::int32_t position);
    void skip(std::uint32_t recordSize, std::int64_t count);
    std::uint32_t peek(std::uint64_t offset, void* destination, std::uint32_t count);
    std::uint64_t wholeRecordsAt(std::uint32_t recordSize, std::uint64_t count,
                                 const std::uint8_t*& bytes);
    void passRecords(std::uint32_t recordSize, std::uint64_t records);

    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }
    std::uint32_t lastReadCount() const { return lastReadCount_; }
    std::uint64_t deliveredTotal() const { return deliveredTotal_; }
    bool failed() const { return failed_; }

private:
    std::uint32_t readSlow(void* destination, std::uint32_t count);
    bool windowHolds(std::uint64_t offset, std::uint64_t count) const;
    bool fillWindow(std::uint64_t offset);

    const std::uint8_t* window_ = nullptr;  // bytes windowStart_ to windowStart_ + windowSize_
    std::uint64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
    std::uint8_t* buffer_ = nullptr;  // the window's storage when reading from a source
    std::size_t bufferSize_ = 0;
    InputSource source_;
    std::uint64_t size_ = 0;            // where the file ends, as far as is known
    std::uint64_t position_ = 0;        // may lie beyond `size_` after a seek
    std::uint32_t lastReadCount_ = 0;   // bytes delivered by the most recent read
    std::uint64_t deliveredTotal_ = 0;  // bytes delivered by all reads so far
    bool failed_ = false;               // a read of the source failed; nothing more is delivered
};

// A cursor over a file held whole in memory.
inline InputCursor makeInputCursor(std::span<const std::uint8_t> bytes) {
    return InputCursor(bytes);
}

// A cursor over a file of `size` bytes read from `source` through `buffer`.
inline InputCursor makeInputCursor(InputSource source, std::uint64_t size,
                                   std::span<std::uint8_t> buffer) {
    return InputCursor(source, size, buffer);
}

// Copies up to `count` bytes at the read position into `destination`, moves
// the position past them and records the number delivered in lastReadCount.
inline std::uint32_t readBytes(InputCursor& input, void* destination, std::uint32_t count) {
    return input.read(destination, count);
}

// One read of a record that mirrors its bytes on disk. A record cut short by
// the end of the file keeps the bytes that were not delivered.
template <typename Record>
std::uint32_t readRecord(InputCursor& input, Record& record) {
    return readBytes(input, &record, static_cast<std::uint32_t>(sizeof record));
}

// Little-endian integers, one read each. Bytes that the end of the file cuts
// off count as zero.
inline std::int32_t readInt32(InputCursor& input) {
    std::int32_t value = 0;
    readRecord(input, value);
    return value;
}

inline std::uint16_t readUint16(InputCursor& input) {
    std::uint16_t value = 0;
    readRecord(input, value);
    return value;
}

// Sets the read position, counted from the start of the file. A position at or
// beyond the end is accepted; reads there deliver nothing.
inline void seekTo(InputCursor& input, std::int32_t position) {
    input.seek(position);
}

// Has the same effect on the position, on lastReadCount and on the delivered
// total as `count` reads of `recordSize` bytes each whose contents are
// discarded, in constant time. Nothing happens when `count` is 0 or less.
inline void skipRecords(InputCursor& input, std::uint32_t recordSize, std::int64_t count) {
    input.skip(recordSize, count);
}

// The bytes between the read position and the end of the file.
inline std::uint64_t remainingBytes(const InputCursor& input) {
    return input.position() < input.size() ? input.size() - input.position() : 0;
}

// How many reads of `recordSize` bytes can still deliver something: the
// records the file holds whole, and one cut short by its end.
inline std::uint64_t recordsRemaining(const InputCursor& input, std::uint32_t recordSize) {
    const std::uint64_t bytes = remainingBytes(input);
    return bytes / recordSize + (bytes % recordSize != 0 ? 1 : 0);
}

// True when every further read delivers nothing until the next seek.
inline bool atEnd(const InputCursor& input) {
    return input.position() >= input.size();
}

inline std::uint64_t readPosition(const InputCursor& input) {
    return input.position();
}
inline std::uint64_t fileSize(const InputCursor& input) {
    return input.size();
}
inline std::uint32_t lastReadCount(const InputCursor& input) {
    return input.lastReadCount();
}
inline std::uint64_t deliveredTotal(const InputCursor& input) {
    return input.deliveredTotal();
}

// True when a read of the file failed, rather than met its end: what was
// read is then not the file.
inline bool readFailed(const InputCursor& input) {
    return input.failed();
}

// Copies up to `count` bytes at `offset` without moving the read position or
// changing any count: for looking ahead at chunk headers.
inline std::uint32_t peekBytes(InputCursor& input, std::uint64_t offset, void* destination,
                               std::uint32_t count) {
    return input.peek(offset, destination, count);
}

// The whole records of `recordSize` bytes at the read position that the
// window holds, refilled if needed: at most `count`, and none when the file
// does not hold a whole record there. `bytes` points at the first.
inline std::uint64_t wholeRecordsAt(InputCursor& input, std::uint32_t recordSize,
                                    std::uint64_t count, const std::uint8_t*& bytes) {
    return input.wholeRecordsAt(recordSize, count, bytes);
}

// Moves past `records` whole records that wholeRecordsAt offered, with the
// effect of one read per record.
inline void passRecords(InputCursor& input, std::uint32_t recordSize, std::uint64_t records) {
    input.passRecords(recordSize, records);
}

// Decodes up to `count` records of `recordSize` bytes that the file holds
// whole, straight from the window, with the effect on the cursor of one read
// per record. `decode(bytes, firstIndex, records)` is called for each run of
// records that lie together in the window. Returns the number decoded; the
// rest, if any, start with a record cut short by the end of the file.
template <typename Decode>
std::uint64_t decodeWholeRecords(InputCursor& input, std::uint32_t recordSize, std::uint64_t count,
                                 Decode&& decode) {
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint8_t* bytes = nullptr;
        const std::uint64_t records = wholeRecordsAt(input, recordSize, count - done, bytes);
        if (records == 0) {
            break;
        }
        decode(bytes, done, records);
        passRecords(input, recordSize, records);
        done += records;
    }
    return done;
}

}  // namespace grelvin
