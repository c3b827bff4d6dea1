#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "writer/format_float.h"
#include "writer/number_forms.h"
#include "writer/text_output.h"

// The entry lines of a large model are most of its bytes: each is assembled
// in place at the end of the output buffer with the number formatters, its
// line end already spelled CR LF.
namespace grelvin {

// Room for the longest entry line (a mapping line: one integer and six
// floats, about 105 characters) plus the scratch bytes that formatFloat and
// the fixed-size copies may write past the end of the line.
inline constexpr std::size_t kLineCapacity = 192;

// A decimal number that counts up one at a time: a step changes its last
// digit and carries only past a 9.
struct DecimalCounter {
    static constexpr std::size_t kEnd = 16;  // the digits end here; 16 more bytes of room follow
    char digits[2 * kEnd] = {};
    std::size_t first = kEnd;

    // `value` is below 2^31, so the counter never needs more than 10 digits.
    explicit DecimalCounter(std::size_t value) {
        char text[12];
        const std::size_t length = formatDecimal(static_cast<std::int32_t>(value), text);
        first = kEnd - length;
        std::memcpy(digits + first, text, length);
    }

    void increment() {
        std::size_t at = kEnd;
        while (at > first && digits[at - 1] == '9') {
            digits[--at] = '0';
        }
        if (at == first) {
            digits[--first] = '1';
        } else {
            ++digits[at - 1];
        }
    }
};

// One line at a time, assembled in place in the output buffer. Every put
// first claims the bytes it may touch, its scratch bytes included, with
// `room`, and then counts what it wrote with `advance`; a line that would
// outgrow kLineCapacity stops at an assertion in debug and sanitizer builds
// (the sanitizer builds keep assertions on).
struct LineBuffer {
    TextOutput& output;
    char* text = nullptr;
    std::size_t length = 0;

    explicit LineBuffer(TextOutput& target) : output(target) {}

    void beginLine() {
        text = reserveRaw(output, kLineCapacity);
        length = 0;
    }

    // Where the next `bytes` bytes go; they must lie within the line's room.
    char* room([[maybe_unused]] std::size_t bytes) const {
        assert(bytes <= kLineCapacity - length);
        return text + length;
    }
    // Counts `bytes` more bytes written at the end of the line.
    void advance(std::size_t bytes) {
        assert(bytes <= kLineCapacity - length);
        length += bytes;
    }

    void put(char c) {
        *room(1) = c;
        advance(1);
    }
    template <std::size_t N>
    void put(const char (&literal)[N]) {
        char* out = room(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) {
            out[i] = literal[i];
        }
        advance(N - 1);
    }
    void putDecimal(std::int32_t value) { advance(formatDecimal(value, room(kDecimalRoom))); }
    void putHexZero2(std::uint32_t value) { advance(formatHexZero2(value, room(kHexRoom))); }
    // A fixed-size copy of 8 bytes, of which the first `size` count.
    void putField(const char (&field)[8], std::size_t size) {
        std::memcpy(room(sizeof field), field, sizeof field);
        advance(size);
    }
    // A fixed-size copy of 16 bytes, of which the counter's digits count.
    void putCounter(const DecimalCounter& counter) {
        std::memcpy(room(DecimalCounter::kEnd), counter.digits + counter.first,
                    DecimalCounter::kEnd);
        advance(DecimalCounter::kEnd - counter.first);
    }
    void putFloat(double value) { advance(formatFloat(value, room(kFloatTextCapacity))); }
    void endLine() {
        put("\r\n");
        commitRaw(output, length);
    }

    static constexpr std::size_t kDecimalRoom = 11;  // "-2147483648"
    static constexpr std::size_t kHexRoom = 8;       // "ffffffff"
};

}  // namespace grelvin
