#include "conversion/convert_model.h"

#include <memory>
#include <new>
#include <optional>

#include "conversion/model_input.h"
#include "platform/files.h"
#include "writer/text_model_writer.h"

// Running out of memory is a failure of the run like any other. The store and
// the output buffer are allocated without exceptions; the store's tables and
// names grow in standard containers, which report it by throwing
// std::bad_alloc (the executables keep memory aside so that the exception can
// always be made: platform/memory_reserve.h). Nothing of ours throws, and the
// entry points below are where it is caught and turned into a status, the
// owners of files having cleaned up on the way.

namespace grelvin {

namespace {

// The steps after a valid header: read the model, write the text.
ConversionStatus convertValidModel(InputCursor& input, const FileHeader& header,
                                   std::string_view commentPath, OutputSink sink) {
    // The run's two large blocks are asked for without an exception.
    const std::unique_ptr<ModelStore> store(new (std::nothrow) ModelStore());
    if (store == nullptr) {
        return ConversionStatus::outOfMemory;
    }
    readModel(input, header, *store);
    if (readFailed(input)) {
        return ConversionStatus::readFailed;
    }
    const std::unique_ptr<TextOutput> output(new (std::nothrow) TextOutput(sink));
    if (output == nullptr) {
        return ConversionStatus::outOfMemory;
    }
    writeTextModel(*output, commentPath, *store);
    return flushTextOutput(*output) ? ConversionStatus::converted : ConversionStatus::writeFailed;
}

OutputSink fileSink(OutputFile& file) {
    return {&file, [](void* context, const char* data, std::size_t size) {
                return writeOutputFile(*static_cast<OutputFile*>(context), data, size);
            }};
}

// Reads the file header into `header`; what ends the run when the bytes are
// not a model's (a failed read, a wrong magic), nothing when they are.
std::optional<ConversionStatus> readModelHeader(InputCursor& input, FileHeader& header) {
    header = readFileHeader(input);
    if (readFailed(input)) {
        return ConversionStatus::readFailed;
    }
    if (!hasValidMagic(header)) {
        return ConversionStatus::wrongMagic;
    }
    return std::nullopt;
}

ConversionStatus statusOf(InputRead read) {
    return read == InputRead::failed ? ConversionStatus::readFailed
                                     : ConversionStatus::streamTooLong;
}

// The step and the system's code behind a failed status: a read of the
// input, or the output's own record of what failed.
void noteCause(ConversionResult& result, const InputFile& input, const OutputFile* output) {
    if (result.status == ConversionStatus::readFailed) {
        result.step = FileStep::readInput;
        result.errorCode = input.readError;
    } else if (output != nullptr && (result.status == ConversionStatus::cannotOpenOutput ||
                                     result.status == ConversionStatus::writeFailed)) {
        result.step = output->failure.step;
        result.errorCode = output->failure.errorCode;
    }
}

}  // namespace

FileHeader peekFileHeader(std::span<const std::uint8_t> image) {
    InputCursor input = makeInputCursor(image);
    return readFileHeader(input);
}

bool readModelImage(std::span<const std::uint8_t> image, ModelStore& store) {
    InputCursor input = makeInputCursor(image);
    const FileHeader header = readFileHeader(input);
    if (!hasValidMagic(header)) {
        return false;
    }
    readModel(input, header, store);
    return true;
}

ConversionStatus convertModel(std::span<const std::uint8_t> image, std::string_view inputPath,
                              OutputSink sink) noexcept {
    InputCursor input = makeInputCursor(image);
    return convertFromCursor(input, inputPath, sink);
}

ConversionStatus convertFromCursor(InputCursor& input, std::string_view inputPath,
                                   OutputSink sink) noexcept {
    try {
        FileHeader header;
        if (const auto failure = readModelHeader(input, header)) {
            return *failure;
        }
        return convertValidModel(input, header, inputPath, sink);
    } catch (const std::bad_alloc&) {
        return ConversionStatus::outOfMemory;
    }
}

ConversionResult convertModelFile(const char* inputPath, const char* outputPath,
                                  std::string_view commentPath) noexcept {
    ConversionResult result;
    try {
        ModelInput input;
        if (!openInputFile(inputPath, input.file, result.errorCode)) {
            result.status = ConversionStatus::cannotOpenInput;
            result.step = FileStep::openInput;
            return result;
        }
        InputRead read = startModelInput(input);
        if (read != InputRead::complete) {
            result.status = statusOf(read);
            noteCause(result, input.file, nullptr);
            return result;
        }
        // The magic is tested before the output is touched, so that a file of
        // the wrong kind costs the user no existing output.
        if (const auto failure = readModelHeader(input.cursor, result.header)) {
            result.status = *failure;
            noteCause(result, input.file, nullptr);
            return result;
        }
        OutputFile output;
        if (!openOutputFile(outputPath, input.file, output)) {
            result.status = ConversionStatus::cannotOpenOutput;
            noteCause(result, input.file, &output);
            return result;
        }
        read = finishModelInput(input, kMaxStreamBytes);
        if (read != InputRead::complete) {
            result.status = statusOf(read);
            noteCause(result, input.file, &output);
            return result;
        }
        if (!input.file.isRegular) {
            readFileHeader(input.cursor);  // the stream is now read from its start again
        }
        result.status =
            convertValidModel(input.cursor, result.header, commentPath, fileSink(output));
        closeInputFile(input.file);
        if (result.status == ConversionStatus::converted && !commitOutputFile(output)) {
            result.status = ConversionStatus::writeFailed;
        }
        noteCause(result, input.file, &output);
    } catch (const std::bad_alloc&) {
        result.status = ConversionStatus::outOfMemory;
    }
    return result;
}

OutputSink stringSink(std::string& text) {
    return {&text, [](void* context, const char* data, std::size_t size) {
                static_cast<std::string*>(context)->append(data, size);
                return true;
            }};
}

OutputSink countingSink(std::uint64_t& byteCount) {
    return {&byteCount, [](void* context, const char* /*data*/, std::size_t size) {
                *static_cast<std::uint64_t*>(context) += size;
                return true;
            }};
}

}  // namespace grelvin
