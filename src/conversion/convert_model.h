#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/model_store.h"
#include "platform/files.h"
#include "reader/model_reader.h"
#include "writer/text_output.h"

namespace grelvin {

// The header of a binary model image, as the reader sees it.
FileHeader peekFileHeader(std::span<const std::uint8_t> image);

// Reads a whole binary model image into the store. Returns false, leaving
// the store untouched, when the image does not start with a valid header.
bool readModelImage(std::span<const std::uint8_t> image, ModelStore& store);

// How a conversion ended. Only `converted` produced a text model file.
enum class ConversionStatus {
    converted,
    cannotOpenInput,
    wrongMagic,        // header holds the bytes that were found
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,        // a read of the input failed: not its end, an error
    streamTooLong,     // a stream longer than kMaxStreamBytes
    outOfMemory,
    writeFailed,
};

// The most a stream (a pipe, a device) may hold: it is kept in memory whole,
// since the chunk walk may go back. A real model is a few megabytes.
inline constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{64} << 20U;

// The whole conversion in memory: the bytes of a binary model file in, the
// text model file out to `sink`. `inputPath` is the name written in the
// comment block.
ConversionStatus convertModel(std::span<const std::uint8_t> image, std::string_view inputPath,
                              OutputSink sink) noexcept;

// The same from a cursor at the start of a file, for callers that read the
// file their own way.
ConversionStatus convertFromCursor(InputCursor& input, std::string_view inputPath,
                                   OutputSink sink) noexcept;

// How a conversion of files ended: the step of reading or writing that failed
// (none for a failure of the content, or of memory) and the system's code.
struct ConversionResult {
    ConversionStatus status = ConversionStatus::converted;
    FileStep step = FileStep::none;
    long errorCode = 0;
    FileHeader header;
};

// The conversion of a file: reads `inputPath` (a regular file on demand, a
// stream into memory), tests its magic before anything else, and writes the
// text model file to `outputPath` so that the path holds either what it held
// before or the complete new model, whatever happens. `commentPath` is the
// input's name as written in the comment block.
ConversionResult convertModelFile(const char* inputPath, const char* outputPath,
                                  std::string_view commentPath) noexcept;

// Sinks for callers that keep the text in memory or only measure it.
OutputSink stringSink(std::string& text);
OutputSink countingSink(std::uint64_t& byteCount);

}  // namespace grelvin
