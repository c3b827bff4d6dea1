#pragma once

namespace grelvin::inspector {

// Exit statuses of grelvin-inspect. For several files the report's status
// is the highest of theirs.
inline constexpr int kExitIntact = 0;    // every file intact (or: the picture was written)
inline constexpr int kExitDamaged = 1;   // some file damaged but convertible
inline constexpr int kExitNotModel = 2;  // some file not a model, or unreadable
inline constexpr int kExitUsage = 3;     // wrong arguments, or the picture could not be written

// One run of the inspector; `arguments` excludes the program name.
int runInspector(int argumentCount, const char* const* arguments);

}  // namespace grelvin::inspector
