#include "exporter/export_model.h"

#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "conversion/convert_model.h"
#include "conversion/model_input.h"
#include "exporter/gltf_container.h"
#include "exporter/gltf_document.h"
#include "exporter/texture_images.h"
#include "platform/files.h"

// Running out of memory ends an export like any other failure: the standard
// containers and the JSON library report it by throwing, and the entry points
// here turn it into a status.

namespace grelvin::exporter {

namespace {

ExportStatus statusOf(ContainerStatus status) {
    switch (status) {
        case ContainerStatus::written:
            return ExportStatus::exported;
        case ContainerStatus::tooLarge:
            return ExportStatus::tooLarge;
        case ContainerStatus::writeFailed:
            return ExportStatus::writeFailed;
    }
    return ExportStatus::writeFailed;
}

// Everything between the model and the bytes; may throw std::bad_alloc.
ExportStatus exportReadModel(const ModelStore& store, const ExportOptions& options, OutputSink sink,
                             ExportReport& report) {
    report = ExportReport{};
    TextureImages images = gatherTextureImages(store, options.textureFolders, report);
    GltfDocument document = buildGltfDocument(store, std::move(images), generatorName(), report);
    return statusOf(options.form == GltfForm::binary ? writeGlb(document, sink)
                                                     : writeGltfJson(document, sink));
}

OutputSink fileSink(OutputFile& file) {
    return {&file, [](void* context, const char* data, std::size_t size) {
                return writeOutputFile(*static_cast<OutputFile*>(context), data, size);
            }};
}

}  // namespace

std::string_view generatorName() {
    return "grelvin " GRELVIN_VERSION;
}

std::string folderOf(std::string_view path) {
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\");
#else
    const std::size_t cut = path.rfind('/');
#endif
    if (cut == std::string_view::npos) {
        return ".";
    }
    return cut == 0 ? std::string(path.substr(0, 1)) : std::string(path.substr(0, cut));
}

ExportStatus exportStore(const ModelStore& store, const ExportOptions& options, OutputSink sink,
                         ExportReport& report) noexcept {
    try {
        return exportReadModel(store, options, sink, report);
    } catch (const std::bad_alloc&) {
        return ExportStatus::outOfMemory;
    } catch (const std::exception&) {
        // The JSON library throws only on misuse, which no input can cause;
        // were it to, the export fails without output.
        return ExportStatus::writeFailed;
    }
}

ExportStatus exportModel(std::span<const std::uint8_t> image, const ExportOptions& options,
                         OutputSink sink, ExportReport& report) noexcept {
    try {
        auto store = std::make_unique<ModelStore>();
        if (!readModelImage(image, *store)) {
            return ExportStatus::wrongMagic;
        }
        return exportStore(*store, options, sink, report);
    } catch (const std::bad_alloc&) {
        return ExportStatus::outOfMemory;
    }
}

namespace {

// The step and the system's code behind a failed status: a read of the
// input, or the output's own record of what failed.
void noteCause(ExportResult& result, const InputFile& input, const OutputFile* output) {
    if (result.status == ExportStatus::readFailed) {
        result.step = FileStep::readInput;
        result.errorCode = input.readError;
    } else if (output != nullptr && (result.status == ExportStatus::cannotOpenOutput ||
                                     result.status == ExportStatus::writeFailed)) {
        result.step = output->failure.step;
        result.errorCode = output->failure.errorCode;
    }
}

}  // namespace

ExportResult exportModelFile(const char* inputPath, const char* outputPath,
                             const ExportOptions& options, ExportReport& report) noexcept {
    ExportResult result;
    try {
        ModelInput input;
        if (!openInputFile(inputPath, input.file, result.errorCode)) {
            result.status = ExportStatus::cannotOpenInput;
            result.step = FileStep::openInput;
            return result;
        }
        InputRead read = startModelInput(input);
        if (read == InputRead::complete) {
            result.header = readFileHeader(input.cursor);
            if (readFailed(input.cursor)) {
                read = InputRead::failed;
            }
        }
        if (read == InputRead::complete && !hasValidMagic(result.header)) {
            result.status = ExportStatus::wrongMagic;
            return result;
        }
        if (read == InputRead::complete) {
            read = finishModelInput(input, kMaxStreamBytes);
        }
        if (read != InputRead::complete) {
            result.status =
                read == InputRead::failed ? ExportStatus::readFailed : ExportStatus::streamTooLong;
            noteCause(result, input.file, nullptr);
            return result;
        }
        if (!input.file.isRegular) {
            readFileHeader(input.cursor);  // the stream is now read from its start again
        }
        auto store = std::make_unique<ModelStore>();
        readModel(input.cursor, result.header, *store);
        if (readFailed(input.cursor)) {
            result.status = ExportStatus::readFailed;
            noteCause(result, input.file, nullptr);
            return result;
        }
        // The output is opened once the model is read: the input may not be
        // the output under another name, and nothing about the output
        // changes before the model is known to be one.
        OutputFile output;
        if (!openOutputFile(outputPath, input.file, output)) {
            result.status = ExportStatus::cannotOpenOutput;
            noteCause(result, input.file, &output);
            return result;
        }
        closeInputFile(input.file);
        ExportOptions withModelFolder;
        withModelFolder.form = options.form;
        withModelFolder.textureFolders.push_back(folderOf(inputPath));
        withModelFolder.textureFolders.insert(withModelFolder.textureFolders.end(),
                                              options.textureFolders.begin(),
                                              options.textureFolders.end());
        result.status = exportStore(*store, withModelFolder, fileSink(output), report);
        if (result.status == ExportStatus::exported && !commitOutputFile(output)) {
            result.status = ExportStatus::writeFailed;
        }
        noteCause(result, input.file, &output);
    } catch (const std::bad_alloc&) {
        result.status = ExportStatus::outOfMemory;
    }
    return result;
}

}  // namespace grelvin::exporter
