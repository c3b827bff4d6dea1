#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/convert_model.h"

namespace grelvin {

// A message that states a number, put together at compile time, so that the
// messages about a limit say the limit's own constant. Null-terminated.
struct NumberMessage {
    std::array<char, 96> chars{};
    std::size_t size = 0;

    consteval NumberMessage(std::string_view before, std::uint64_t number, std::string_view after) {
        append(before);
        std::array<char, 20> digits{};
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count != 0) {
            chars.at(size++) = digits[--count];
        }
        append(after);
        chars.at(size) = '\0';  // a message without room for it does not compile
    }

    const char* c_str() const { return chars.data(); }
    std::string_view view() const { return {chars.data(), size}; }

private:
    consteval void append(std::string_view text) {
        for (const char c : text) {
            chars.at(size++) = c;
        }
    }
};

// The stream limit in the messages: whole mebibytes of kMaxStreamBytes.
inline constexpr std::uint64_t kMaxStreamMebibytes = kMaxStreamBytes >> 20U;
static_assert(kMaxStreamMebibytes << 20U == kMaxStreamBytes,
              "the messages state the limit in whole MiB");

// What the library's describe functions say of a stream beyond the limit.
inline constexpr NumberMessage kStreamTooLongDescription{"the input stream is longer than ",
                                                         kMaxStreamMebibytes, " MiB"};

}  // namespace grelvin
