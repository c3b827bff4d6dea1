#pragma once

#include <string>
#include <string_view>

#include "inspector/inspection.h"

namespace grelvin::inspector {

// The report a person reads: header, strings, the walk as a table, what
// reached the store and the findings, ending with the verdict line.
std::string textReport(std::string_view path, const Inspection& inspection);

// Why a file has no report of its content.
enum class Unreadable { openOrRead, outOfMemory };

// The report for a file that could not be opened, read or held in memory,
// with the system's error number.
std::string unreadableTextReport(std::string_view path, long errorCode,
                                 Unreadable why = Unreadable::openOrRead);

std::string_view verdictName(Verdict verdict);

}  // namespace grelvin::inspector
