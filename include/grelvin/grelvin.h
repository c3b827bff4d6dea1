#pragma once

// grelvin as a library: converts a binary model file (the files that start
// with "1FFE0FNI") into a text model file, byte for byte as the grelvin
// command does, and exports it as glTF 2.0 as grelvin-export does. Plain
// functions and types; nothing throws across this interface and every
// outcome is a Result or an ExportResult.
//
// The conversion is in the library grelvin (CMake target grelvin::grelvin,
// pkg-config grelvin); the export in grelvin-export (grelvin::export,
// pkg-config grelvin-export), installed when grelvin was built with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grelvin {

enum class Result {
    converted,         // the complete text was written
    cannotOpenInput,   // errorCode: the system's code of the failed open
    notAModel,         // the first bytes are not the magic "1FFE0FNI" and a zero byte
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,        // a read of the input failed (an I/O error, not its end)
    streamTooLong,     // a pipe or device input delivered more than 64 MiB
    outOfMemory,
    writeFailed,  // the sink, or the output file, refused bytes
};

// Where the text goes: `write` gets the text in blocks, in order, and returns
// false when it could not take them, which ends the conversion.
struct Sink {
    void* context = nullptr;
    bool (*write)(void* context, const char* data, std::size_t size) = nullptr;
};

// Converts the bytes of a binary model file held in memory. `inputName` is
// the name written in the text's comment block (the command writes the input
// path as given).
Result convertBytes(const std::uint8_t* data, std::size_t size, const char* inputName,
                    Sink sink) noexcept;

// Converts the file at `inputPath` into `outputPath`, as the command does:
// the output path holds either what it held before or the complete new model,
// whatever happens. `errorCode`, when not null, receives the system's code
// of a failed open of the input.
Result convertFile(const char* inputPath, const char* outputPath, long* errorCode) noexcept;

// A short English description of a result, for messages.
const char* describeResult(Result result) noexcept;

// ---- glTF export ----

enum class ExportResult {
    exported,          // the complete glTF was written
    cannotOpenInput,   // errorCode: the system's code of the failed open
    notAModel,         // the first bytes are not the magic "1FFE0FNI" and a zero byte
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,        // a read of the input failed (an I/O error, not its end)
    streamTooLong,     // a pipe or device input delivered more than 64 MiB
    outOfMemory,
    writeFailed,  // the sink, or the output file, refused bytes
    tooLarge,     // the result would pass the 4 GiB that binary glTF can address
};

enum class GltfForm {
    binary,  // .glb: one self-contained binary file
    json,    // .gltf: JSON whose buffer, images included, is a data: URI inside it
};

struct ExportOptions {
    GltfForm form = GltfForm::binary;
    // Folders searched for the textures (NAME.bmp, any letter case), in
    // order; exportFile searches the model's own folder first.
    const char* const* textureFolders = nullptr;
    std::size_t textureFolderCount = 0;
};

// Triangles of one object that could not be drawn and were left out.
struct LeftOutTriangles {
    std::string object;               // the object's name (UTF-8)
    std::uint64_t outsidePoints = 0;  // a corner names no point of the object
    std::uint64_t notFinite = 0;      // a corner's point has a coordinate that is not finite
};

enum class TextureProblem {
    notFound,
    notDecodable,
    tooLarge,
    unreadable,
    outOfMemory,
    overTotal,  // the images already embedded reached the limit of one export
};

struct MissingTexture {
    std::string fileName;  // NAME.bmp as the material names it
    TextureProblem problem = TextureProblem::notFound;
};

// What the export left out or changed; all empty and zero when the file holds
// everything the text model file holds.
struct ExportReport {
    std::vector<LeftOutTriangles> leftOut;            // objects that lost triangles, in file order
    std::uint64_t texcoordsNotFinite = 0;             // drawn points whose u or v was written as 0
    std::vector<std::uint32_t> partsWithoutMaterial;  // part numbers MATERIALS has no line for
    std::vector<MissingTexture> textures;             // materials written without their image
};

// Exports the bytes of a binary model file held in memory: the glTF (in the
// options' form) goes to `sink`. `report`, when not null, receives what was
// left out.
ExportResult exportBytes(const std::uint8_t* data, std::size_t size, const ExportOptions& options,
                         Sink sink, ExportReport* report) noexcept;

// Exports the file at `inputPath` into `outputPath`, as grelvin-export does:
// the output path holds either what it held before or the complete new file,
// whatever happens.
ExportResult exportFile(const char* inputPath, const char* outputPath, const ExportOptions& options,
                        ExportReport* report, long* errorCode) noexcept;

const char* describeExportResult(ExportResult result) noexcept;
const char* describeTextureProblem(TextureProblem problem) noexcept;

}  // namespace grelvin
