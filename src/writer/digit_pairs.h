#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The pieces the decimal formatters share: a table of digit pairs, and text
// held in a 64-bit word so that a line is assembled with whole-word stores
// instead of byte stores that a later wide load of the same bytes would wait
// for (a store-forwarding stall).
namespace grelvin::detail {

// "00" to "99" one after another: the decimal formatters write two digits at a
// time from here.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Eight ASCII '0' characters in a word.
inline constexpr std::uint64_t kZeroCharacters = 0x3030303030303030;

// The two characters of `value` (0 to 99) in a word, the first in the lowest
// byte.
inline std::uint64_t digitPairWord(std::uint64_t value) {
    const char* pair = kDigitPairs + 2 * value;
    return std::uint64_t{static_cast<unsigned char>(pair[0])} |
           std::uint64_t{static_cast<unsigned char>(pair[1])} << 8;
}

// Stores the eight characters of `word`, the first from its lowest byte.
inline void storeCharacters(char* out, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i) {
            out[i] = static_cast<char>(word >> (8 * i));
        }
    }
}

}  // namespace grelvin::detail
