/*
 * Runs the grelvin-export command: it parses the arguments, picks binary or JSON glTF by the
 * output's extension, derives an output path when only an input is given, and hands both paths to
 * exportModelFile. On success it prints a "left out: " line for each thing the export dropped or
 * changed. Each status then maps to an exit code: input-side and memory failures give kExitInput,
 * output-side failures kExitOutput. runExport wraps this with the help case, a reservation of
 * failure memory and a last catch of std::bad_alloc.
 */
#include "exporter/export_run.h"

#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/conversion_run.h"
#include "conversion/stream_limit_text.h"
#include "exporter/export_model.h"
#include "exporter/gltf_document.h"
#include "platform/files.h"
#include "platform/memory_reserve.h"

namespace grelvin::exporter {

namespace {

constexpr std::string_view kUsage = "Usage: grelvin-export [--textures DIR]... IN [OUT]\n";
constexpr std::string_view kPrefix = "grelvin-export: ";
// Built at compile time from kMaxStreamMebibytes, so the message follows the limit; it is printed
// right after the input's name.
constexpr NumberMessage kStreamTooLongClause{" is a stream longer than ", kMaxStreamMebibytes,
                                             " MiB"};

struct Arguments {
    std::vector<std::string> textureFolders;
    // Input first, then the optional output; these point into the caller's arguments and stay
    // valid only as long as those do.
    std::vector<const char*> paths;
};

// Empty on success, else what is wrong.
std::string parseArguments(int count, const char* const* arguments, Arguments& parsed) {
    bool optionsEnded = false;
    // The arguments start after the program name, as runExport's test of arguments[0] for --help
    // assumes.
    for (int i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i];
        // An empty argument and a lone "-" count as paths, and after "--" every argument does, so
        // "a.bin -- -x.glb" gives the paths a.bin and -x.glb.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            parsed.paths.push_back(arguments[i]);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--textures") {
            // The folder is the next argument as it stands, even one that starts with '-'.
            if (i + 1 >= count) {
                return "--textures needs a folder";
            }
            parsed.textureFolders.emplace_back(arguments[++i]);
        } else {
            return "unknown option " + std::string(argument);
        }
    }
    if (parsed.paths.empty()) {
        return "no input named";
    }
    if (parsed.paths.size() > 2) {
        return "one input and at most one output";
    }
    return {};
}

// The letters A to Z of `text` in lower case.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII letters change; every other byte, UTF-8 included, is kept, which is all the
        // extension test needs.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The form an output path asks for, by its extension in any letter case.
bool formOf(std::string_view path, GltfForm& form) {
    // For example, "out.GLTF" lowers to "out.gltf" and selects json, while "out.glb.txt" matches
    // neither and fails.
    const std::string lower = lowerCase(path);
    if (endsWith(lower, ".glb")) {
        form = GltfForm::binary;
        return true;
    }
    if (endsWith(lower, ".gltf")) {
        form = GltfForm::json;
        return true;
    }
    return false;
}

void say(std::string_view text) {
    writeConsole(text);
}

void sayLine(std::string_view text) {
    std::string line(kPrefix);
    line += text;
    line += '\n';
    say(line);
}

// A name as a JSON string: quoted, with quotes, backslashes and control
// characters escaped, so that every report line stays one line.
std::string quoted(const std::string& utf8) {
    // A JSON dump of a string gives its quoted, escaped form, so a name holding a newline still
    // prints on one line.
    return nlohmann::json(utf8).dump();
}

// What was left out, one line each, for scripts: every line starts with
// "left out: ".
void sayReport(const ExportReport& report) {
    // All lines are gathered and written with one call; an empty report writes an empty string.
    std::string lines;
    for (const LeftOutTriangles& object : report.leftOut) {
        if (object.outsidePoints != 0) {
            lines += "left out: " + std::to_string(object.outsidePoints) + " triangles of " +
                     quoted(object.object) + ": a corner names no point of the object\n";
        }
        if (object.notFinite != 0) {
            lines += "left out: " + std::to_string(object.notFinite) + " triangles of " +
                     quoted(object.object) + ": a corner's point is not finite\n";
        }
    }
    if (report.texcoordsNotFinite != 0) {
        lines += "left out: " + std::to_string(report.texcoordsNotFinite) +
                 " texture coordinates: not finite, written as 0\n";
    }
    for (const std::uint32_t part : report.partsWithoutMaterial) {
        lines += "left out: material of part " + std::to_string(part) + ": MATERIALS has no line " +
                 std::to_string(part) + "\n";
    }
    for (const TextureOutcome& texture : report.textures) {
        lines += "left out: texture " + quoted(texture.fileName) + ": ";
        switch (texture.problem) {
            case TextureProblem::notFound:
                lines += "not found\n";
                break;
            case TextureProblem::notDecodable:
                lines += "not decodable\n";
                break;
            case TextureProblem::tooLarge:
                lines += "too large\n";
                break;
            case TextureProblem::unreadable:
                lines += "unreadable\n";
                break;
            case TextureProblem::outOfMemory:
                lines += "out of memory\n";
                break;
            case TextureProblem::overTotal:
                lines += "over the limit of embedded images\n";
                break;
        }
    }
    say(lines);
}

// Returns kExitWritten for exported and prints nothing; each failure prints one prefixed line
// naming the input or the output, whichever the failure concerns.
int reportFailure(const ExportResult& result, const std::string& input, const std::string& output) {
    switch (result.status) {
        case ExportStatus::exported:
            return kExitWritten;
        case ExportStatus::cannotOpenInput:
            sayLine("cannot open " + input + " (error " + std::to_string(result.errorCode) + ")");
            return kExitInput;
        case ExportStatus::wrongMagic:
            sayLine(input + " is not a binary model file: it does not start with 1FFE0FNI");
            return kExitInput;
        case ExportStatus::readFailed:
            sayLine("error reading " + input);
            return kExitInput;
        case ExportStatus::streamTooLong:
            sayLine(input + std::string(kStreamTooLongClause.view()));
            return kExitInput;
        case ExportStatus::outOfMemory:
            sayLine("out of memory exporting " + input);
            return kExitInput;
        case ExportStatus::cannotOpenOutput:
            sayLine("cannot create " + output);
            return kExitOutput;
        case ExportStatus::writeFailed:
            sayLine("error writing " + output);
            return kExitOutput;
        case ExportStatus::tooLarge:
            sayLine(output + " would pass the 4 GiB that binary glTF can hold");
            return kExitOutput;
    }
    return kExitOutput;
}

int run(int argumentCount, const char* const* arguments) {
    Arguments parsed;
    const std::string problem = parseArguments(argumentCount, arguments, parsed);
    if (!problem.empty()) {
        sayLine(problem);
        say(kUsage);
        return kExitUsage;
    }
    const char* const inputPath = parsed.paths[0];
    const std::string derived =
        parsed.paths.size() == 2 ? std::string() : deriveOutputPath(inputPath, ".glb");
    // outputPath may point into derived, which must therefore outlive every use below.
    const char* const outputPath = parsed.paths.size() == 2 ? parsed.paths[1] : derived.c_str();
    const std::string inputText = pathForText(inputPath);
    const std::string outputText = pathForText(outputPath);
    ExportOptions options;
    // The extension is tested before the paths are compared, so a bad output name is a usage error
    // even when it equals the input.
    if (!formOf(outputPath, options.form)) {
        sayLine("the output must end in .glb or .gltf: " + outputText);
        say(kUsage);
        return kExitUsage;
    }
    // This compares spellings only; the same file under another name is left to exportModelFile,
    // which refuses it when opening the output.
    if (std::string_view(inputPath) == outputPath) {
        sayLine("the input and the output are the same file: " + inputText);
        return kExitOutput;
    }
    options.textureFolders = std::move(parsed.textureFolders);
    ExportReport report;
    const ExportResult result = exportModelFile(inputPath, outputPath, options, report);
    // The report is printed only after a successful export, before reportFailure, which prints
    // nothing in that case.
    if (result.status == ExportStatus::exported) {
        sayReport(report);
    }
    return reportFailure(result, inputText, outputText);
}

}  // namespace

int runExport(int argumentCount, const char* const* arguments) {
    // Help is recognised only as the sole argument; alongside others, --help reaches
    // parseArguments as an unknown option.
    if (argumentCount == 1 &&
        (std::string_view(arguments[0]) == "--help" || std::string_view(arguments[0]) == "-h")) {
        say(kUsage);
        return kExitWritten;
    }
    // If this fails, the run stops at once with kExitInput, before any argument is parsed.
    if (!reserveFailureMemory()) {
        say("grelvin-export: out of memory\n");
        return kExitInput;
    }
    try {
        return run(argumentCount, arguments);
    } catch (const std::bad_alloc&) {
        say("grelvin-export: out of memory\n");
        return kExitInput;
    }
}

}  // namespace grelvin::exporter
