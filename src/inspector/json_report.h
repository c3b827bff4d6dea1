#pragma once

#include <string>
#include <string_view>

#include "inspector/inspection.h"

namespace grelvin::inspector {

// One line of JSON Lines for a file, without the line feed. Stored 8-bit
// text and chunk ids are written with each byte as the character of the same
// code, U+0000 to U+00FF; the path is taken as UTF-8.
std::string jsonReport(std::string_view path, const Inspection& inspection);

// The line for a file that could not be opened.
std::string unreadableJsonReport(std::string_view path, long errorCode);

}  // namespace grelvin::inspector
