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
//
// Threads: every function, the export's too, may be called from any number of
// threads at once. The library keeps no process-wide mutable state of its own
// on the way: each call works on its own input, output and memory, and the
// record of the temporary an unfinished convertFile or exportFile keeps (for
// the command's signal handlers) is safe to share. Concurrent calls that write
// the same output path each leave it holding a complete file; the last to
// finish wins.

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
    writeFailed,      // the sink, or the output file, refused bytes (also a failed
                      // flush, close or rename: FailureCause tells which)
    invalidArgument,  // a path null or empty, a sink without write, or bytes
                      // null with a size: refused before anything is opened
};

// The step of a conversion or an export that failed.
enum class FailedStep {
    none,             // none of the steps below: it succeeded, the input is not a model,
                      // a stream was too long, memory ran out, an argument was refused,
                      // the glTF would be too large
    openInput,        // opening the input
    readInput,        // reading the input
    openOutput,       // looking up the output path or opening a device or pipe there; also
                      // refusing an output that is a folder or the input under another name
    createTemporary,  // creating the temporary file beside the output that replaces it
    write,            // writing the output file, or the sink refusing bytes
    flush,            // flushing the written data to the disk
    close,            // closing the output, where a delayed write error shows
    rename,           // renaming the temporary over the output path
};

// Why a call failed: the step, and the system's error code of that step
// (errno on POSIX systems, GetLastError() on Windows). The code is 0 for
// FailedStep::none and where the step failed without one: a sink that refused
// bytes, an output refused for being the input, a write that made no progress.
struct FailureCause {
    FailedStep step = FailedStep::none;
    long errorCode = 0;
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

// convertBytes, telling in `cause`, when not null, why it failed: the step is
// `write` when the sink refused bytes, none otherwise.
Result convertBytesWithCause(const std::uint8_t* data, std::size_t size, const char* inputName,
                             Sink sink, FailureCause* cause) noexcept;

// Converts the file at `inputPath` into `outputPath`, as the command does:
// the output path holds either what it held before or the complete new model,
// whatever happens. `errorCode`, when not null, receives the system's code
// of a failed open of the input, and 0 for every other result.
Result convertFile(const char* inputPath, const char* outputPath, long* errorCode) noexcept;

// convertFile, telling in `cause`, when not null, which step failed and the
// system's error code of that step; {none, 0} after a conversion. The output
// path is left as convertFile leaves it, whichever step failed.
Result convertFileWithCause(const char* inputPath, const char* outputPath,
                            FailureCause* cause) noexcept;

// A short English description of a result, for messages.
const char* describeResult(Result result) noexcept;

// A short English description of a step ("opening the input", ...), for messages.
const char* describeFailedStep(FailedStep step) noexcept;

// ---- glTF export ----

enum class ExportResult {
    exported,          // the complete glTF was written
    cannotOpenInput,   // errorCode: the system's code of the failed open
    notAModel,         // the first bytes are not the magic "1FFE0FNI" and a zero byte
    cannotOpenOutput,  // or the output is the input under another name
    readFailed,        // a read of the input failed (an I/O error, not its end)
    streamTooLong,     // a pipe or device input delivered more than 64 MiB
    outOfMemory,
    writeFailed,      // the sink, or the output file, refused bytes
    tooLarge,         // the result would pass the 4 GiB that binary glTF can address
    invalidArgument,  // a path null or empty, a sink without write, or bytes
                      // null with a size: refused before anything is opened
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

// exportBytes, telling in `cause`, when not null, why it failed: the step is
// `write` when the sink refused bytes, none otherwise.
ExportResult exportBytesWithCause(const std::uint8_t* data, std::size_t size,
                                  const ExportOptions& options, Sink sink, ExportReport* report,
                                  FailureCause* cause) noexcept;

// Exports the file at `inputPath` into `outputPath`, as grelvin-export does:
// the output path holds either what it held before or the complete new file,
// whatever happens. `errorCode`, when not null, receives the system's code of
// a failed open of the input, and 0 for every other result.
ExportResult exportFile(const char* inputPath, const char* outputPath, const ExportOptions& options,
                        ExportReport* report, long* errorCode) noexcept;

// exportFile, telling in `cause`, when not null, which step failed and the
// system's error code of that step; {none, 0} after an export.
ExportResult exportFileWithCause(const char* inputPath, const char* outputPath,
                                 const ExportOptions& options, ExportReport* report,
                                 FailureCause* cause) noexcept;

const char* describeExportResult(ExportResult result) noexcept;
const char* describeTextureProblem(TextureProblem problem) noexcept;

}  // namespace grelvin
