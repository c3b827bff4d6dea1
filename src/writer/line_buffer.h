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

// One line, assembled in place in the output buffer. The type counts the most
// bytes its puts so far can have written (`Used`); each put names the bytes it
// may touch, its scratch bytes included, and is accepted only when they fit
// in kLineCapacity after `Used`. A line that could outgrow its room therefore
// does not compile, in every build, and costs nothing at run time: the puts
// are chained, each returning the line with its larger count.
template <std::size_t Used>
struct Line {
    char* text;
    std::size_t length;

    // Most bytes each put writes, and the bytes it may touch.
    static constexpr std::size_t kDecimalRoom = 11;  // "-2147483648"
    static constexpr std::size_t kHexRoom = 8;       // "ffffffff"
    static constexpr std::size_t kFieldRoom = 8;
    static constexpr std::size_t kCounterRoom = DecimalCounter::kEnd;

    Line<Used + 1> put(char c) const requires(Used + 1 <= kLineCapacity) {
        text[length] = c;
        return {text, length + 1};
    }
    template <std::size_t N>
    Line<Used + N - 1> put(const char (&literal)[N]) const requires(Used + N - 1 <= kLineCapacity) {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            text[length + i] = literal[i];
        }
        return {text, length + N - 1};
    }
    Line<Used + kDecimalRoom> putDecimal(std::int32_t value) const
        requires(Used + kDecimalRoom <= kLineCapacity) {
        return {text, length + formatDecimal(value, text + length)};
    }
    Line<Used + kHexRoom> putHexZero2(std::uint32_t value) const
        requires(Used + kHexRoom <= kLineCapacity) {
        return {text, length + formatHexZero2(value, text + length)};
    }
    // A fixed-size copy of 8 bytes, of which the first `size` count.
    Line<Used + kFieldRoom> putField(const char (&field)[kFieldRoom], std::size_t size) const
        requires(Used + kFieldRoom <= kLineCapacity) {
        std::memcpy(text + length, field, kFieldRoom);
        assert(size <= kFieldRoom);
        return {text, length + size};
    }
    // A fixed-size copy of 16 bytes, of which the counter's digits count.
    Line<Used + kCounterRoom> putCounter(const DecimalCounter& counter) const
        requires(Used + kCounterRoom <= kLineCapacity) {
        std::memcpy(text + length, counter.digits + counter.first, kCounterRoom);
        return {text, length + (DecimalCounter::kEnd - counter.first)};
    }
    // Counts the longest form; the formatter's scratch bytes lie beyond it.
    Line<Used + kFloatTextLength> putFloat(double value) const
        requires(Used + kFloatTextCapacity <= kLineCapacity) {
        const std::size_t written = formatFloat(value, text + length);
        assert(written <= kFloatTextLength);
        return {text, length + written};
    }
};

// The lines of one section, each begun in the output buffer with the room of
// the longest line and committed with its CR LF.
struct LineBuffer {
    TextOutput& output;

    explicit LineBuffer(TextOutput& target) : output(target) {}

    Line<0> beginLine() { return {reserveRaw(output, kLineCapacity), 0}; }

    template <std::size_t Used>
    void endLine(const Line<Used>& line) {
        commitRaw(output, line.put("\r\n").length);
    }
};

}  // namespace grelvin
