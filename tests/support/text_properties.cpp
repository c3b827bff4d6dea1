/*
 * Checks a conversion's text while it streams past. watchBlock is the sink: it counts bytes, keeps
 * the last five, notes any line feed without a carriage return in front, and refuses blocks past
 * the size limit. convertAndWatch runs the conversion through it, and violatedProperty judges what
 * was recorded.
 */
#include "support/text_properties.h"

#include "reader/model_reader.h"
#include "support/output_bound.h"

namespace grelvin::testing {

namespace {

bool watchBlock(void* context, const char* data, std::size_t size) {
    auto& text = *static_cast<TextProperties*>(context);
    if (size == 0) {
        return true;
    }
    // Written as a subtraction so the sum cannot overflow. Refused blocks are not counted, so size
    // never exceeds sizeLimit. Example: limit 100, size 95 and a 6-byte block are refused, and
    // returning false stops the conversion.
    if (size > text.sizeLimit - text.size) {
        text.capped = true;
        return false;
    }
    // Every line feed must follow a carriage return. A plain pass over the
    // block, which the compiler vectorises: a text may hold millions of
    // short lines, for which a memchr call per line feed is slower.
    bool bare = data[0] == '\n' && text.previous != '\r';
    for (std::size_t i = 1; i < size; ++i) {
        bare |= (data[i] == '\n') & (data[i - 1] != '\r');
    }
    text.bareLineFeed = text.bareLineFeed || bare;
    // Carries the last byte into the next block, so a carriage return ending one block and a line
    // feed starting the next are not counted as bare.
    text.previous = data[size - 1];
    // Only a block's last five bytes can reach tail, so the shift starts there. A 3-byte block
    // keeps the two newest older bytes in front.
    for (std::size_t i = size > sizeof text.tail ? size - sizeof text.tail : 0; i < size; ++i) {
        for (std::size_t k = 0; k + 1 < sizeof text.tail; ++k) {
            text.tail[k] = text.tail[k + 1];
        }
        text.tail[sizeof text.tail - 1] = data[i];
    }
    text.size += size;
    return true;
}

}  // namespace

TextProperties convertAndWatch(std::span<const std::uint8_t> image, std::string_view inputPath,
                               std::uint64_t sizeLimit) {
    TextProperties text;
    text.sizeLimit = sizeLimit;
    text.validMagic = hasValidMagic(peekFileHeader(image));
    text.status = convertModel(image, inputPath, OutputSink{&text, watchBlock});
    return text;
}

std::string_view violatedProperty(const TextProperties& text, std::size_t inputSize,
                                  std::size_t inputPathSize) {
    if (!text.validMagic) {
        // A wrong magic must give wrongMagic with nothing written at all.
        if (text.status != ConversionStatus::wrongMagic || text.size != 0) {
            return "a file with a wrong magic was not refused before any output";
        }
        return {};
    }
    // A capped text stops part-way, so the END check is skipped, but the bare line feed and size
    // bound still apply to what was written.
    if (text.capped) {
        if (text.status != ConversionStatus::writeFailed) {
            return "a text refused by its sink was not a failed write";
        }
    } else if (text.status != ConversionStatus::converted) {
        return "a file with a valid magic was not converted";
    } else if (text.lastBytes() != "END\r\n") {
        return "the text does not end with the END line";
    }
    if (text.bareLineFeed) {
        return "a line feed without a carriage return in front";
    }
    if (text.size > maxOutputBytes(inputSize, inputPathSize)) {
        return "the text is larger than the bound for its input size";
    }
    return {};
}

}  // namespace grelvin::testing
