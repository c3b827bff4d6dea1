#include "inspector/inspector_run.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model_input.h"
#include "image/png_encoding.h"
#include "inspector/inspection.h"
#include "inspector/json_report.h"
#include "inspector/rasterizer.h"
#include "inspector/text_report.h"
#include "platform/files.h"
#include "platform/memory_reserve.h"

namespace grelvin::inspector {

namespace {

constexpr std::string_view kUsage =
    "Usage: grelvin-inspect [--json] FILE...\n"
    "       grelvin-inspect --png OUT.png [--size N] FILE\n";
constexpr std::uint32_t kDefaultPictureSize = 256;

// The most of a file that is inspected, held whole; a larger one is reported
// with the system's code for a file too large.
constexpr std::uint64_t kMaxInspectedBytes = std::uint64_t{256} << 20U;

struct Options {
    bool json = false;
    const char* pngPath = nullptr;
    std::uint32_t size = kDefaultPictureSize;
    std::vector<const char*> files;
};

bool parseSize(std::string_view text, std::uint32_t& size) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < kMinPictureSize || value > kMaxPictureSize) {
        return false;
    }
    size = value;
    return true;
}

// Empty on success, else the message.
std::string parseArguments(int count, const char* const* arguments, Options& options) {
    bool sizeGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(arguments[i]);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--png" || argument == "--size") {
            if (i + 1 >= count) {
                return std::string(argument) + " needs a value";
            }
            const char* value = arguments[++i];
            if (argument == "--png") {
                options.pngPath = value;
            } else if (!parseSize(value, options.size)) {
                return "--size needs a whole number from 1 to " + std::to_string(kMaxPictureSize);
            } else {
                sizeGiven = true;
            }
        } else {
            return "unknown option " + std::string(argument);
        }
    }
    if (options.files.empty()) {
        return "no file named";
    }
    if (options.pngPath != nullptr && options.files.size() != 1) {
        return "--png draws one file";
    }
    if (sizeGiven && options.pngPath == nullptr) {
        return "--size goes with --png";
    }
    return {};
}

void say(std::string_view text) {
    writeConsole(text);
}

int statusOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::intact:
            return kExitIntact;
        case Verdict::damaged:
            return kExitDamaged;
        case Verdict::notAModel:
            return kExitNotModel;
    }
    return kExitNotModel;
}

void report(const Options& options, std::string_view path, const Inspection& inspection) {
    if (options.json) {
        say(jsonReport(path, inspection) + "\n");
    } else if (options.pngPath == nullptr) {
        say(textReport(path, inspection));
    }
}

int unreadable(const Options& options, const char* path, long errorCode,
               Unreadable why = Unreadable::openOrRead) {
    say(options.json ? unreadableJsonReport(path, errorCode) + "\n"
                     : unreadableTextReport(path, errorCode, why));
    return kExitNotModel;
}

int inspectFile(const Options& options, const char* path) {
    InputFile input;
    long errorCode = 0;
    if (!openInputFile(path, input, errorCode)) {
        return unreadable(options, path, errorCode);
    }
    // Every byte is looked at (which of them no read touched, for one), so
    // the file is held whole, as far as kMaxInspectedBytes.
    std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>> image;
    const InputRead read = readWholeInput(input, kMaxInspectedBytes, image);
    if (read != InputRead::complete) {
        return unreadable(options, path,
                          read == InputRead::failed ? input.readError : fileTooLargeCode());
    }
    const Inspection inspection = inspectImage(std::span<const std::uint8_t>(image));
    report(options, path, inspection);
    if (options.pngPath == nullptr) {
        return statusOf(inspection.verdict());
    }

    if (!inspection.magicValid) {
        say(std::string("grelvin-inspect: ") + path + " is not a model; no picture written\n");
        return kExitNotModel;
    }
    // The report is out: memory running out from here on is the picture's,
    // told as a picture that cannot be written, not as a second report.
    std::vector<std::uint8_t> png;
    try {
        png = encodePng(drawModel(*inspection.store, options.size));
    } catch (const std::bad_alloc&) {
        png.clear();
    }
    OutputFile output;
    // The output may not be the input: opening it would empty the model.
    const bool opened = !png.empty() && openOutputFile(options.pngPath, input, output);
    if (!opened) {
        say(std::string("grelvin-inspect: cannot write ") + options.pngPath + "\n");
        return kExitUsage;
    }
    if (!writeOutputFile(output, reinterpret_cast<const char*>(png.data()), png.size()) ||
        !commitOutputFile(output)) {
        say(std::string("grelvin-inspect: cannot write ") + options.pngPath + "\n");
        return kExitUsage;
    }
    return kExitIntact;
}

}  // namespace

int runInspector(int argumentCount, const char* const* arguments) {
    if (argumentCount == 1 &&
        (std::string_view(arguments[0]) == "--help" || std::string_view(arguments[0]) == "-h")) {
        say(kUsage);
        return kExitIntact;
    }
    Options options;
    try {
        if (!reserveFailureMemory()) {
            say("grelvin-inspect: not enough memory\n");
            return kExitNotModel;
        }
        const std::string problem = parseArguments(argumentCount, arguments, options);
        if (!problem.empty()) {
            say("grelvin-inspect: " + problem + "\n");
            say(kUsage);
            return kExitUsage;
        }
    } catch (const std::bad_alloc&) {
        say("grelvin-inspect: not enough memory\n");
        return kExitNotModel;
    }
    int status = kExitIntact;
    for (const char* path : options.files) {
        // A file the memory cannot hold, with its analysis, is reported like
        // one that cannot be read, and the next file is inspected: the
        // memory is given back as the failed inspection unwinds.
        int fileStatus = kExitNotModel;
        if (!reserveFailureMemory()) {
            // Not even the reserve: a report without allocation.
            writeConsoleLine("grelvin-inspect: not enough memory to inspect ", path);
            status = std::max(status, fileStatus);
            continue;
        }
        try {
            fileStatus = inspectFile(options, path);
        } catch (const std::bad_alloc&) {
            fileStatus = unreadable(options, path, outOfMemoryCode(), Unreadable::outOfMemory);
        }
        status = std::max(status, fileStatus);
    }
    return status;
}

}  // namespace grelvin::inspector
