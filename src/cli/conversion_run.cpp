#include "cli/conversion_run.h"

#include <cstdint>
#include <new>
#include <tuple>

#include "conversion/convert_model.h"
#include "conversion/stream_limit_text.h"
#include "model/escaped_byte.h"
#include "model/until_zero.h"
#include "platform/files.h"
#include "platform/memory_reserve.h"
#include "writer/number_forms.h"

namespace grelvin {

namespace {

constexpr std::string_view kBanner = "Grelvin Version 1.10 by Mirrowell\n";
constexpr std::string_view kUsage = "Usage: Grelvin Infile <Outfile>\n";
constexpr NumberMessage kStreamTooLongLine{"Input stream longer than ", kMaxStreamMebibytes,
                                           " MiB: "};

// The header bytes up to the first zero byte, all 16 when none is zero.
std::string_view headerText(const FileHeader& header) {
    return untilZero(
        std::string_view(reinterpret_cast<const char*>(header.bytes.data()), header.bytes.size()));
}

// Room for the header with every byte escaped.
constexpr std::size_t kHeaderLineSize =
    kHexEscapeSize * std::tuple_size_v<decltype(FileHeader::bytes)>;

// The header bytes as one line of text: each control byte as \xNN, the
// others as they are. Written into `out`; no allocation, as for every message.
std::string_view headerLine(const FileHeader& header, char (&out)[kHeaderLineSize]) {
    std::size_t length = 0;
    for (const char c : headerText(header)) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            writeHexEscape(byte, out + length);
            length += kHexEscapeSize;
        } else {
            out[length++] = c;
        }
    }
    return {out, length};
}

// The one line that tells why a conversion failed.
void reportFailure(const ConversionResult& result, std::string_view inputPath,
                   std::string_view outputPath) {
    switch (result.status) {
        case ConversionStatus::converted:
            return;
        case ConversionStatus::cannotOpenInput: {
            char digits[24];
            const std::size_t length =
                formatDecimal(static_cast<std::int32_t>(result.errorCode), digits);
            writeConsoleLine("Can't open input file! Status = ", std::string_view(digits, length));
            return;
        }
        case ConversionStatus::wrongMagic: {
            char line[kHeaderLineSize];
            writeConsoleLine("File type should be 1FFE0FNI, is ", headerLine(result.header, line));
            return;
        }
        case ConversionStatus::cannotOpenOutput:
            writeConsoleLine("Error opening output file ", outputPath);
            return;
        case ConversionStatus::readFailed:
            writeConsoleLine("Error reading input file ", inputPath);
            return;
        case ConversionStatus::streamTooLong:
            writeConsoleLine(kStreamTooLongLine.view(), inputPath);
            return;
        case ConversionStatus::outOfMemory:
            writeConsoleLine("Out of memory converting ", inputPath);
            return;
        case ConversionStatus::writeFailed:
            writeConsoleLine("Error writing output file ", outputPath);
            return;
    }
}

}  // namespace

std::string deriveOutputPath(std::string_view inputPath, std::string_view extension) {
    std::string outputPath(inputPath.substr(0, inputPath.rfind('.')));
    outputPath += extension;
    return outputPath;
}

int runConversion(int argumentCount, const char* const* arguments) {
    writeConsole(kBanner);
    if (argumentCount != 1 && argumentCount != 2) {
        writeConsole(kUsage);
        return 1;
    }
    const std::string_view inputPath = arguments[0];
    if (!reserveFailureMemory()) {
        writeConsoleLine("Out of memory converting ", inputPath);
        return 1;
    }
    std::string derived;
    // The paths as the comment block and the messages show them, made before
    // the conversion so that a run out of memory can still name them.
    std::string inputText;
    std::string outputText;
    try {
        if (argumentCount == 1) {
            derived = deriveOutputPath(inputPath);
        }
        inputText = pathForText(inputPath);
        outputText = pathForText(argumentCount == 2 ? arguments[1] : derived);
    } catch (const std::bad_alloc&) {
        writeConsoleLine("Out of memory converting ", inputPath);
        return 1;
    }
    const char* const outputPath = argumentCount == 2 ? arguments[1] : derived.c_str();
    if (inputPath == outputPath) {
        writeConsoleLine("Input file and Output file cannot be the same! ", inputText);
        return 1;
    }
    const ConversionResult result = convertModelFile(arguments[0], outputPath, inputText);
    reportFailure(result, inputText, outputText);
    return result.status == ConversionStatus::converted ? 0 : 1;
}

}  // namespace grelvin
