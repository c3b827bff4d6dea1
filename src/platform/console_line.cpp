// A message line on standard output, alike on every platform over the back
// end's writeConsole.
#include <algorithm>

#include "platform/files.h"

namespace grelvin {

void writeConsoleLine(std::string_view text, std::string_view argument) {
    // One write for a line that fits, so that lines of runs sharing a pipe
    // (a parallel batch) do not interleave; no allocation, so that a run out
    // of memory can still say so.
    char line[4096];
    if (text.size() + argument.size() < sizeof line) {
        std::copy(text.begin(), text.end(), line);
        std::copy(argument.begin(), argument.end(), line + text.size());
        line[text.size() + argument.size()] = '\n';
        writeConsole(std::string_view(line, text.size() + argument.size() + 1));
        return;
    }
    writeConsole(text);
    writeConsole(argument);
    writeConsole("\n");
}

}  // namespace grelvin
