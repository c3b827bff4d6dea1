#pragma once

// grelvin as a library: converts a binary model file (the files that start
// with "1FFE0FNI") into a text model file, byte for byte as the grelvin
// command does. Plain functions and types; nothing throws across this
// interface and every outcome is a Result.
//
// Threads: every function may be called from any number of threads at once.
// The library keeps no process-wide mutable state of its own on the way: each
// call works on its own input, output and memory, and the record of the
// temporary an unfinished convertFile keeps (for the command's signal
// handlers) is safe to share. Concurrent calls that write the same output path
// each leave it holding a complete model; the last to finish wins.

#include <cstddef>
#include <cstdint>

namespace grelvin {

enum class Result {
    converted,         // the complete text was written
    cannotOpenInput,   // errorCode: the system's code of the failed open
    notAModel,         // the first bytes are not the magic "1FFE0FNI" and a zero byte
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,        // a read of the input failed (an I/O error, not its end)
    streamTooLong,     // a pipe or device input delivered more than 64 MiB
    outOfMemory,
    writeFailed,      // the sink, or the output file, refused bytes
    invalidArgument,  // a path null or empty, a sink without write, or bytes
                      // null with a size: refused before anything is opened
};

// Where the text goes: `write` gets the text in blocks, in order, and returns
// false when it could not take them, which ends the conversion.
struct Sink {
    void* context = nullptr;
    bool (*write)(void* context, const char* data, std::size_t size) = nullptr;
};

// Converts the bytes of a binary model file held in memory. `inputName` is
// the name written in the text's comment block (the command writes the input
// path as given).
Result convertBytes(const std::uint8_t* data, std::size_t size, const char* inputName,
                    Sink sink) noexcept;

// Converts the file at `inputPath` into `outputPath`, as the command does:
// the output path holds either what it held before or the complete new model,
// whatever happens. `errorCode`, when not null, receives the system's code
// of a failed open of the input, and 0 for every other result.
Result convertFile(const char* inputPath, const char* outputPath, long* errorCode) noexcept;

// A short English description of a result, for messages.
const char* describeResult(Result result) noexcept;

}  // namespace grelvin
