#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "writer/digit_pairs.h"

namespace grelvin {

// The integer conversions of the text model format, written without any
// locale or printf machinery. Each writes into a caller's buffer and returns
// the length; writer/number_output.h puts them on a TextOutput.

namespace detail {

// Number of decimal digits of value, 1 for 0: from the bit length, which
// leaves two candidates, and one comparison.
inline std::size_t decimalDigitCount(std::uint32_t value) {
    static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    // Or-ing in 1 changes no digit count (powers of ten from 10 are even)
    // and makes 0 count as one digit.
    const std::uint32_t probe = value | 1U;
    const auto bits = static_cast<std::size_t>(std::bit_width(probe));
    const std::size_t guess = bits * 1233 >> 12U;  // floor(bits * log10(2))
    return guess + (probe >= kPowers[guess] ? 1U : 0U);
}

}  // namespace detail

// Signed decimal ("%ld"): "-" in front of a negative value, no padding; at
// most 11 characters. Inline: the face lines of a large model call it half a
// million times.
inline std::size_t formatDecimal(std::int32_t value, char* out) {
    // Negate in unsigned arithmetic so that the most negative value is exact.
    auto magnitude = static_cast<std::uint32_t>(value);
    const std::size_t sign = value < 0 ? 1U : 0U;
    out[0] = '-';
    if (value < 0) {
        magnitude = 0U - magnitude;
    }
    // The digits are written from the last, two at a time, into their places.
    const std::size_t length = sign + detail::decimalDigitCount(magnitude);
    char* end = out + length;
    while (magnitude >= 100) {
        end -= 2;
        std::memcpy(end, detail::kDigitPairs + std::size_t{2} * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        std::memcpy(end - 2, detail::kDigitPairs + std::size_t{2} * magnitude, 2);
    } else {
        end[-1] = static_cast<char>('0' + magnitude);
    }
    return length;
}

// Lowercase hexadecimal of the value taken as unsigned, right-aligned with
// spaces in a field of four characters ("% 4lx"); longer values take all
// their digits.
std::size_t formatHexSpaced4(std::uint32_t value, char* out);

// Lowercase hexadecimal, at least two digits, zero-filled ("%02lx").
std::size_t formatHexZero2(std::uint32_t value, char* out);

}  // namespace grelvin
