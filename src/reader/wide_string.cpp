/*
 * Decodes a string of two-byte units one read at a time, keeping the low byte of each unit.
 */
#include "reader/wide_string.h"

#include <cstdint>

namespace grelvin {

StringEnd readWideString(InputCursor& input, std::string& destination) {
    destination.clear();
    for (bool first = true;; first = false) {
        std::uint8_t unit[2] = {0, 0};
        // A unit cut to one byte by the end of the file still counts as delivered, and its high
        // byte stays zero.
        if (readBytes(input, unit, 2) == 0) {
            return first ? StringEnd::nothingDelivered : StringEnd::endOfFile;
        }
        if (unit[0] == 0) {
            return StringEnd::terminator;
        }
        destination.push_back(static_cast<char>(unit[0]));
    }
}

}  // namespace grelvin
