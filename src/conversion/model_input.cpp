/*
 * Prepares a conversion's input for the cursor: a regular file is read on demand through a fixed
 * window, while a stream is read first only up to its 16-byte header and then, once the caller has
 * checked that, whole into memory up to a byte limit. startModelInput must run before
 * finishModelInput, which treats the bytes left in the buffer as the stream's start.
 */
#include "conversion/model_input.h"

#include <algorithm>

namespace grelvin {

namespace {

constexpr std::size_t kFileHeaderBytes = 16;
constexpr std::size_t kFirstStreamBlock = std::size_t{64} << 10U;

// Matches the InputSource callback; the context is the InputFile, so the cursor's reads go
// straight to the file.
bool readFromFile(void* context, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
                  std::size_t& delivered) {
    return readInputFile(*static_cast<InputFile*>(context), offset, buffer, count, delivered);
}

}  // namespace

InputRead startModelInput(ModelInput& input) {
    if (input.file.isRegular) {
        input.bytes.resize(kInputWindowBytes);
        input.cursor = makeInputCursor(InputSource{&input.file, readFromFile}, input.file.size,
                                       std::span<std::uint8_t>(input.bytes));
        return InputRead::complete;
    }
    input.bytes.resize(kFileHeaderBytes);
    std::size_t delivered = 0;
    if (!readInputFile(input.file, 0, input.bytes.data(), kFileHeaderBytes, delivered)) {
        return InputRead::failed;
    }
    // A stream shorter than the header delivers fewer bytes, and the buffer keeps only those.
    input.bytes.resize(delivered);
    input.cursor = makeInputCursor(std::span<const std::uint8_t>(input.bytes));
    return InputRead::complete;
}

InputRead readWholeInput(InputFile& file, std::uint64_t maxBytes,
                         std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>& bytes) {
    std::size_t used = bytes.size();  // what was read before
    // A regular file known to be too long is refused before it is read.
    if (file.isRegular && file.size > maxBytes) {
        return InputRead::tooLong;
    }
    bool ended = false;
    while (!ended) {
        if (used == bytes.size()) {
            if (used > maxBytes) {
                return InputRead::tooLong;
            }
            // At least 64 KiB and one byte past the known size, so the read that reaches the end
            // comes up short: with size 1000 and nothing held, 65536 bytes are asked for and 1000
            // delivered.
            const std::uint64_t grown = std::max<std::uint64_t>(
                {2 * static_cast<std::uint64_t>(used), kFirstStreamBlock, file.size + 1});
            // Capped at maxBytes + 1: filling that much makes used exceed maxBytes on the next
            // pass, which returns tooLong.
            bytes.resize(static_cast<std::size_t>(std::min(grown, maxBytes + 1)));
        }
        const std::size_t wanted = bytes.size() - used;
        std::size_t delivered = 0;
        if (!readInputFile(file, used, bytes.data() + used, wanted, delivered)) {
            return InputRead::failed;
        }
        used += delivered;
        ended = delivered < wanted;
    }
    bytes.resize(used);
    return InputRead::complete;
}

InputRead finishModelInput(ModelInput& input, std::uint64_t maxStreamBytes) {
    if (input.file.isRegular) {
        return InputRead::complete;
    }
    // A header cut short was the whole stream; otherwise read on to the end.
    if (input.bytes.size() == kFileHeaderBytes) {
        const InputRead read = readWholeInput(input.file, maxStreamBytes, input.bytes);
        if (read != InputRead::complete) {
            return read;
        }
    }
    // Rebuilt because the resize may have moved the bytes; the cursor starts again at byte 0.
    input.cursor = makeInputCursor(std::span<const std::uint8_t>(input.bytes));
    return InputRead::complete;
}

}  // namespace grelvin
