#pragma once

#include <string_view>

namespace grelvin {

// The bytes of a stored string or field up to its first zero byte, all of them
// when none is zero. The names and strings of a model, the input path and the
// file header are written this far.
inline std::string_view untilZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace grelvin
