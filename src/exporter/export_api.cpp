// The export in the installed interface (include/grelvin/grelvin.h), over the
// functions grelvin-export uses.
#include <new>
#include <span>
#include <string>

#include "conversion/failure_cause.h"
#include "conversion/stream_limit_text.h"
#include "exporter/export_model.h"
#include "grelvin/grelvin.h"

namespace grelvin {

namespace {

// Maps the exporter's status onto the installed interface's result; wrongMagic is reported as
// notAModel, and a value outside the enum falls through to writeFailed.
ExportResult resultOf(exporter::ExportStatus status) {
    using exporter::ExportStatus;
    switch (status) {
        case ExportStatus::exported:
            return ExportResult::exported;
        case ExportStatus::cannotOpenInput:
            return ExportResult::cannotOpenInput;
        case ExportStatus::wrongMagic:
            return ExportResult::notAModel;
        case ExportStatus::cannotOpenOutput:
            return ExportResult::cannotOpenOutput;
        case ExportStatus::readFailed:
            return ExportResult::readFailed;
        case ExportStatus::streamTooLong:
            return ExportResult::streamTooLong;
        case ExportStatus::outOfMemory:
            return ExportResult::outOfMemory;
        case ExportStatus::writeFailed:
            return ExportResult::writeFailed;
        case ExportStatus::tooLarge:
            return ExportResult::tooLarge;
    }
    return ExportResult::writeFailed;
}

// The same mapping for texture problems; an unlisted value becomes notFound.
TextureProblem problemOf(exporter::TextureProblem problem) {
    switch (problem) {
        case exporter::TextureProblem::notFound:
            return TextureProblem::notFound;
        case exporter::TextureProblem::notDecodable:
            return TextureProblem::notDecodable;
        case exporter::TextureProblem::tooLarge:
            return TextureProblem::tooLarge;
        case exporter::TextureProblem::unreadable:
            return TextureProblem::unreadable;
        case exporter::TextureProblem::outOfMemory:
            return TextureProblem::outOfMemory;
        case exporter::TextureProblem::overTotal:
            return TextureProblem::overTotal;
    }
    return TextureProblem::notFound;
}

// The caller's options as the exporter's; may throw std::bad_alloc.
exporter::ExportOptions optionsOf(const ExportOptions& options) {
    exporter::ExportOptions converted;
    converted.form =
        options.form == GltfForm::json ? exporter::GltfForm::json : exporter::GltfForm::binary;
    // A null folder array counts as no folders whatever the count, and null entries within it are
    // skipped, so the exporter's list holds only named folders.
    for (std::size_t i = 0; options.textureFolders != nullptr && i < options.textureFolderCount;
         ++i) {
        if (options.textureFolders[i] != nullptr) {
            converted.textureFolders.emplace_back(options.textureFolders[i]);
        }
    }
    return converted;
}

// Hands the report over; may throw std::bad_alloc.
void copyReport(const exporter::ExportReport& from, ExportReport& to) {
    // Starts from an empty report, so entries from an earlier call with the same report do not
    // remain.
    to = ExportReport{};
    for (const exporter::LeftOutTriangles& object : from.leftOut) {
        to.leftOut.push_back({object.object, object.outsidePoints, object.notFinite});
    }
    to.texcoordsNotFinite = from.texcoordsNotFinite;
    to.partsWithoutMaterial = from.partsWithoutMaterial;
    for (const exporter::TextureOutcome& texture : from.textures) {
        to.textures.push_back({texture.fileName, problemOf(texture.problem)});
    }
}

}  // namespace

ExportResult exportBytes(const std::uint8_t* data, std::size_t size, const ExportOptions& options,
                         Sink sink, ExportReport* report) noexcept {
    // The same as the WithCause form, with no cause wanted.
    return exportBytesWithCause(data, size, options, sink, report, nullptr);
}

ExportResult exportBytesWithCause(const std::uint8_t* data, std::size_t size,
                                  const ExportOptions& options, Sink sink, ExportReport* report,
                                  FailureCause* cause) noexcept {
    // The cause is reset first, so every return, the early ones included, leaves it describing
    // this call only.
    tellCause(cause, FileStep::none, 0);
    // A null data pointer is accepted only with size 0, where it becomes an empty span; a sink
    // without a write function can take no output.
    if ((data == nullptr && size != 0) || sink.write == nullptr) {
        return ExportResult::invalidArgument;
    }
    try {
        const std::span<const std::uint8_t> bytes =
            data == nullptr ? std::span<const std::uint8_t>() : std::span(data, size);
        exporter::ExportReport found;
        const exporter::ExportStatus status =
            exporter::exportModel(bytes, optionsOf(options), {sink.context, sink.write}, found);
        // The report is copied whatever the status, so a failed export still hands back what was
        // gathered.
        if (report != nullptr) {
            copyReport(found, *report);
        }
        // Only a write failure has a step to name here; other failures leave the cause at none, as
        // no file stands behind the bytes or the sink.
        if (status == exporter::ExportStatus::writeFailed) {
            tellCause(cause, FileStep::write, 0);  // a sink gives no code
        }
        return resultOf(status);
    } catch (const std::bad_alloc&) {
        return ExportResult::outOfMemory;
    }
}

ExportResult exportFile(const char* inputPath, const char* outputPath, const ExportOptions& options,
                        ExportReport* report, long* errorCode) noexcept {
    FailureCause cause;
    const ExportResult result = exportFileWithCause(inputPath, outputPath, options, report, &cause);
    // Only the error code of the open-input step is passed out; every other failure reports 0.
    if (errorCode != nullptr) {
        *errorCode = cause.step == FailedStep::openInput ? cause.errorCode : 0;
    }
    return result;
}

ExportResult exportFileWithCause(const char* inputPath, const char* outputPath,
                                 const ExportOptions& options, ExportReport* report,
                                 FailureCause* cause) noexcept {
    tellCause(cause, FileStep::none, 0);
    // Empty paths are refused just as null ones, before any file is touched.
    if (inputPath == nullptr || outputPath == nullptr || *inputPath == '\0' ||
        *outputPath == '\0') {
        return ExportResult::invalidArgument;
    }
    try {
        exporter::ExportReport found;
        const exporter::ExportResult result =
            exporter::exportModelFile(inputPath, outputPath, optionsOf(options), found);
        // The exporter's step and code are passed on before the report is copied.
        tellCause(cause, result.step, result.errorCode);
        if (report != nullptr) {
            copyReport(found, *report);
        }
        return resultOf(result.status);
    } catch (const std::bad_alloc&) {
        // Reset because a throw from copyReport comes after the cause was filled, and a memory
        // failure names no file step.
        tellCause(cause, FileStep::none, 0);
        return ExportResult::outOfMemory;
    }
}

// Returns string literals, which live for the whole program, so callers may keep the pointer; a
// value outside the enum gets "unknown result".
const char* describeExportResult(ExportResult result) noexcept {
    switch (result) {
        case ExportResult::exported:
            return "exported";
        case ExportResult::cannotOpenInput:
            return "the input cannot be opened";
        case ExportResult::notAModel:
            return "the input is not a binary model file";
        case ExportResult::cannotOpenOutput:
            return "the output cannot be created";
        case ExportResult::readFailed:
            return "a read of the input failed";
        case ExportResult::streamTooLong:
            // Built at compile time from kMaxStreamBytes, so the stated limit in MiB follows the
            // constant; being an inline constexpr at namespace scope, it also lives for the whole
            // program.
            return kStreamTooLongDescription.c_str();
        case ExportResult::outOfMemory:
            return "out of memory";
        case ExportResult::writeFailed:
            return "the output could not be written";
        case ExportResult::tooLarge:
            return "the glTF would be larger than 4 GiB";
        case ExportResult::invalidArgument:
            return "an argument is null or empty";
    }
    return "unknown result";
}

// Works as describeExportResult does, for the texture problems named in a report.
const char* describeTextureProblem(TextureProblem problem) noexcept {
    switch (problem) {
        case TextureProblem::notFound:
            return "not found";
        case TextureProblem::notDecodable:
            return "not decodable";
        case TextureProblem::tooLarge:
            return "too large";
        case TextureProblem::unreadable:
            return "unreadable";
        case TextureProblem::outOfMemory:
            return "out of memory";
        case TextureProblem::overTotal:
            return "over the limit of embedded images";
    }
    return "unknown problem";
}

}  // namespace grelvin
