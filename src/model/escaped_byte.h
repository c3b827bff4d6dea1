#pragma once

#include <cstddef>

namespace grelvin {

// Whether a byte is a control character, which text meant for a terminal
// must not carry raw: it could break a line or reach the terminal as a
// command. Below 0x20, and 0x7F.
constexpr bool isControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// A byte shown as `\xNN`, uppercase hex: the four characters written at `out`.
inline constexpr std::size_t kHexEscapeSize = 4;

constexpr void writeHexEscape(unsigned char byte, char* out) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kDigits[byte >> 4U];
    out[3] = kDigits[byte & 0x0FU];
}

}  // namespace grelvin
