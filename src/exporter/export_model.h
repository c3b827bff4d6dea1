#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/export_report.h"
#include "model/model_store.h"
#include "platform/files.h"
#include "reader/model_reader.h"
#include "writer/text_output.h"

namespace grelvin::exporter {

enum class ExportStatus {
    exported,
    cannotOpenInput,
    wrongMagic,        // header holds the bytes that were found
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,
    streamTooLong,  // a stream longer than kMaxStreamBytes
    outOfMemory,
    writeFailed,
    tooLarge,  // the file would pass the 4 GiB that binary glTF can address
};

enum class GltfForm {
    binary,  // .glb: one self-contained binary file
    json,    // .gltf: JSON with the buffer as a data: URI inside it
};

struct ExportOptions {
    GltfForm form = GltfForm::binary;
    // Where textures are looked for, in order. The file functions put the
    // model's own folder first.
    std::vector<std::string> textureFolders;
};

// What asset.generator says: "grelvin" and the version.
std::string_view generatorName();

// The export of a model already read.
ExportStatus exportStore(const ModelStore& store, const ExportOptions& options, OutputSink sink,
                         ExportReport& report) noexcept;

// The bytes of a binary model file in, glTF out to `sink`.
ExportStatus exportModel(std::span<const std::uint8_t> image, const ExportOptions& options,
                         OutputSink sink, ExportReport& report) noexcept;

// How an export of files ended: the step of reading or writing that failed
// (none for a failure of the content, of memory or of size) and the system's
// code.
struct ExportResult {
    ExportStatus status = ExportStatus::exported;
    FileStep step = FileStep::none;
    long errorCode = 0;
    FileHeader header;
};

// The export of a file into a file, with the converter's guarantees: the
// magic is tested before the output is touched, and `outputPath` holds
// either what it held before or the complete new file, whatever happens.
// Textures are looked for in the model's folder first, then in the options'
// folders.
ExportResult exportModelFile(const char* inputPath, const char* outputPath,
                             const ExportOptions& options, ExportReport& report) noexcept;

// The folder of a path: everything before its last separator, "." when it
// has none.
std::string folderOf(std::string_view path);

}  // namespace grelvin::exporter
