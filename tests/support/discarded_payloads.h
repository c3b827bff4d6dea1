#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/model_file_builder.h"

// Payloads of the chunks that are read and discarded: EDTR and MCA0 to MCZ0
// (32-bit words), CHER (one 16-bit value) and SMED.
namespace grelvin::testing {

// The words one after another, as EDTR and MCA0 to MCZ0 hold them.
Bytes wordsPayload(std::initializer_list<std::uint32_t> words);

// CHER: the one 16-bit value.
Bytes cherPayload(std::uint16_t value);

// SMED: the count c, then c + 1 records of 6 bytes and c + 1 of 4, all zero.
Bytes smedPayload(std::int32_t count);

// The SMED count alone, for a chunk whose records are read from the bytes
// that follow it.
Bytes smedHead(std::int32_t count);

}  // namespace grelvin::testing
