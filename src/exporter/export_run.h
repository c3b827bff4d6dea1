#pragma once

namespace grelvin::exporter {

inline constexpr int kExitWritten = 0;  // the glTF file was written
inline constexpr int kExitInput = 1;    // the input could not be exported
inline constexpr int kExitOutput = 2;   // the output could not be written
inline constexpr int kExitUsage = 3;    // wrong arguments

// One run of grelvin-export: `arguments` excludes the program name. Prints at
// most one failure line, or the lines of what was left out, on standard
// output and returns the exit status.
int runExport(int argumentCount, const char* const* arguments);

}  // namespace grelvin::exporter
