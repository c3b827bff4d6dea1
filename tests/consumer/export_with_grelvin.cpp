// Exports a file through the installed library into OUT (.glb), then the same
// bytes in memory into standard output, with textures looked for in the
// folders that follow: export_with_grelvin IN OUT [DIR]...
// Prints what was left out on standard error.
#include <grelvin/grelvin.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void printReport(const grelvin::ExportReport& report) {
    for (const grelvin::LeftOutTriangles& object : report.leftOut) {
        std::fprintf(stderr, "left out in %s: %llu outside, %llu not finite\n",
                     object.object.c_str(), static_cast<unsigned long long>(object.outsidePoints),
                     static_cast<unsigned long long>(object.notFinite));
    }
    for (const grelvin::MissingTexture& texture : report.textures) {
        std::fprintf(stderr, "texture %s: %s\n", texture.fileName.c_str(),
                     grelvin::describeTextureProblem(texture.problem));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: export_with_grelvin IN OUT [DIR]...\n", stderr);
        return 2;
    }
    grelvin::ExportOptions options;
    options.textureFolders = argv + 3;
    options.textureFolderCount = static_cast<std::size_t>(argc - 3);
    grelvin::ExportReport report;
    grelvin::FailureCause cause;
    const grelvin::ExportResult result =
        grelvin::exportFileWithCause(argv[1], argv[2], options, &report, &cause);
    if (result != grelvin::ExportResult::exported) {
        std::fprintf(stderr, "%s: %s, %s (%ld)\n", argv[1], grelvin::describeExportResult(result),
                     grelvin::describeFailedStep(cause.step), cause.errorCode);
        return 1;
    }
    printReport(report);
    // In memory the model's folder is not known: the folders name it.
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const grelvin::Sink toStandardOutput{nullptr, [](void*, const char* data, std::size_t size) {
                                             return std::fwrite(data, 1, size, stdout) == size;
                                         }};
    const grelvin::ExportResult inMemory =
        grelvin::exportBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             options, toStandardOutput, nullptr);
    return inMemory == grelvin::ExportResult::exported ? 0 : 1;
}
