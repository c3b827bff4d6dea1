#include "conversion/model_input.h"

#include <algorithm>

namespace grelvin {

namespace {

constexpr std::size_t kFileHeaderBytes = 16;
constexpr std::size_t kFirstStreamBlock = std::size_t{64} << 10U;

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
    input.bytes.resize(delivered);
    input.cursor = makeInputCursor(std::span<const std::uint8_t>(input.bytes));
    return InputRead::complete;
}

InputRead finishModelInput(ModelInput& input, std::uint64_t maxStreamBytes) {
    if (input.file.isRegular) {
        return InputRead::complete;
    }
    std::size_t used = input.bytes.size();
    // A header cut short was the whole stream; otherwise read on to the end.
    bool ended = used < kFileHeaderBytes;
    while (!ended) {
        if (used == input.bytes.size()) {
            if (used > maxStreamBytes) {
                return InputRead::tooLong;
            }
            const std::uint64_t grown = std::max<std::uint64_t>(2 * used, kFirstStreamBlock);
            input.bytes.resize(static_cast<std::size_t>(std::min(grown, maxStreamBytes + 1)));
        }
        const std::size_t wanted = input.bytes.size() - used;
        std::size_t delivered = 0;
        if (!readInputFile(input.file, 0, input.bytes.data() + used, wanted, delivered)) {
            return InputRead::failed;
        }
        used += delivered;
        ended = delivered < wanted;
    }
    input.bytes.resize(used);
    input.cursor = makeInputCursor(std::span<const std::uint8_t>(input.bytes));
    return InputRead::complete;
}

}  // namespace grelvin
