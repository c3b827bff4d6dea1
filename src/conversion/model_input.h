#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/large_memory.h"
#include "reader/input_cursor.h"

namespace grelvin {

// The input of one conversion: an open file and the memory that the cursor
// reads it through. A regular file is read on demand through a window of
// kInputWindowBytes, whatever its size; a stream is read from its start into
// memory, since the chunk walk may go back.
struct ModelInput {
    InputFile file;
    std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>> bytes;
    InputCursor cursor;
};

inline constexpr std::size_t kInputWindowBytes = std::size_t{256} << 10U;

enum class InputRead { complete, failed, tooLong };

// Sets up the cursor over an opened file. For a stream, reads only the 16
// bytes of the file header, so that a stream of the wrong kind is refused
// before anything else is read.
InputRead startModelInput(ModelInput& input);

// For a stream, reads the rest of it, at most `maxStreamBytes` in all, and
// sets the cursor over the whole stream, positioned at its start. Nothing to
// do for a regular file.
InputRead finishModelInput(ModelInput& input, std::uint64_t maxStreamBytes);

// Reads the rest of an opened file into `bytes`, after the bytes from its
// start that `bytes` already holds (none, or a stream's header), at most
// `maxBytes` in all: for tools that look at every byte, and for streams.
InputRead readWholeInput(InputFile& file, std::uint64_t maxBytes,
                         std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>& bytes);

}  // namespace grelvin
