// The installed interface (include/grelvin/grelvin.h) over the conversion
// layer: the same functions the command uses, with results of its own.
#include <span>
#include <string_view>

#include "conversion/convert_model.h"
#include "conversion/failure_cause.h"
#include "conversion/stream_limit_text.h"
#include "grelvin/grelvin.h"

namespace grelvin {

namespace {

// Maps each conversion status to the installed interface's result, one case each; wrongMagic
// becomes notAModel. The return after the switch is reached only for a value outside the
// enumeration.
Result resultOf(ConversionStatus status) {
    switch (status) {
        case ConversionStatus::converted:
            return Result::converted;
        case ConversionStatus::cannotOpenInput:
            return Result::cannotOpenInput;
        case ConversionStatus::wrongMagic:
            return Result::notAModel;
        case ConversionStatus::cannotOpenOutput:
            return Result::cannotOpenOutput;
        case ConversionStatus::readFailed:
            return Result::readFailed;
        case ConversionStatus::streamTooLong:
            return Result::streamTooLong;
        case ConversionStatus::outOfMemory:
            return Result::outOfMemory;
        case ConversionStatus::writeFailed:
            return Result::writeFailed;
    }
    return Result::readFailed;
}

}  // namespace

Result convertBytes(const std::uint8_t* data, std::size_t size, const char* inputName,
                    Sink sink) noexcept {
    // Passes a null cause, so tellCause writes nothing and only the result is returned.
    return convertBytesWithCause(data, size, inputName, sink, nullptr);
}

Result convertBytesWithCause(const std::uint8_t* data, std::size_t size, const char* inputName,
                             Sink sink, FailureCause* cause) noexcept {
    // The cause is set to {none, 0} before anything else, so every early return, invalidArgument
    // included, leaves it at none.
    tellCause(cause, FileStep::none, 0);
    // Null data with a size of 0 is accepted as an empty input; null data with a size, or a sink
    // without write, is refused before any conversion starts.
    if ((data == nullptr && size != 0) || sink.write == nullptr) {
        return Result::invalidArgument;
    }
    // Null data becomes an empty span, so the span is never built from a null pointer.
    const std::span<const std::uint8_t> bytes =
        data == nullptr ? std::span<const std::uint8_t>() : std::span(data, size);
    // A null inputName is treated as an empty name for the comment block.
    const std::string_view name = inputName == nullptr ? std::string_view() : inputName;
    // Sink and OutputSink hold the same context and function pointer, so the caller's sink is
    // passed on field by field.
    const Result result = resultOf(convertModel(bytes, name, OutputSink{sink.context, sink.write}));
    // convertModel tells no step, so writeFailed here can only mean the sink refused bytes.
    if (result == Result::writeFailed) {
        tellCause(cause, FileStep::write, 0);  // a sink gives no code
    }
    return result;
}

Result convertFile(const char* inputPath, const char* outputPath, long* errorCode) noexcept {
    // Asks for the full cause, then keeps only the code of a failed input open; every other
    // failure leaves errorCode at 0, even when the cause carried a system code.
    FailureCause cause;
    const Result result = convertFileWithCause(inputPath, outputPath, &cause);
    if (errorCode != nullptr) {
        *errorCode = cause.step == FailedStep::openInput ? cause.errorCode : 0;
    }
    return result;
}

Result convertFileWithCause(const char* inputPath, const char* outputPath,
                            FailureCause* cause) noexcept {
    tellCause(cause, FileStep::none, 0);
    if (inputPath == nullptr || outputPath == nullptr || *inputPath == '\0' ||
        *outputPath == '\0') {
        return Result::invalidArgument;
    }
    // The input path as given is also the name written in the comment block.
    const ConversionResult result = convertModelFile(inputPath, outputPath, inputPath);
    // tellCause gives 0 as the code whenever the step is none, as after wrongMagic or outOfMemory.
    tellCause(cause, result.step, result.errorCode);
    return resultOf(result.status);
}

const char* describeResult(Result result) noexcept {
    switch (result) {
        case Result::converted:
            return "converted";
        case Result::cannotOpenInput:
            return "the input cannot be opened";
        case Result::notAModel:
            return "the input is not a binary model file";
        case Result::cannotOpenOutput:
            return "the output cannot be created";
        case Result::readFailed:
            return "a read of the input failed";
        case Result::streamTooLong:
            // This description is kept in kStreamTooLongDescription, so its character buffer is
            // returned rather than a literal.
            return kStreamTooLongDescription.c_str();
        case Result::outOfMemory:
            return "out of memory";
        case Result::writeFailed:
            return "the output could not be written";
        case Result::invalidArgument:
            return "an argument is null or empty";
    }
    // Reached only for a value outside the enumeration.
    return "unknown result";
}

const char* describeFailedStep(FailedStep step) noexcept {
    switch (step) {
        case FailedStep::none:
            return "no step";
        case FailedStep::openInput:
            return "opening the input";
        case FailedStep::readInput:
            return "reading the input";
        case FailedStep::openOutput:
            return "opening the output";
        case FailedStep::createTemporary:
            return "creating the temporary output";
        case FailedStep::write:
            return "writing the output";
        case FailedStep::flush:
            return "flushing the output to the disk";
        case FailedStep::close:
            return "closing the output";
        case FailedStep::rename:
            return "renaming the temporary over the output";
    }
    return "unknown step";
}

}  // namespace grelvin
