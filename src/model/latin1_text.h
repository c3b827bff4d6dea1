#pragma once

#include <string>
#include <string_view>

namespace grelvin {

// The 8-bit names and strings of a model as UTF-8, for JSON: each byte is the
// Latin-1 character of its value, so that every byte stays recoverable.
inline std::string utf8FromLatin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0U | (byte >> 6U)));
            text.push_back(static_cast<char>(0x80U | (byte & 0x3FU)));
        }
    }
    return text;
}

}  // namespace grelvin
