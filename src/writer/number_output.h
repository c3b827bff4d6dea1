#pragma once

#include <cstdint>

#include "writer/number_forms.h"
#include "writer/text_output.h"

namespace grelvin {

// Signed decimal ("%ld") on the output.
inline void writeDecimal(TextOutput& output, std::int32_t value) {
    char text[12];
    writeRaw(output, text, formatDecimal(value, text));
}

}  // namespace grelvin
