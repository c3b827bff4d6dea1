// Converts a file through the installed library, then the same bytes in
// memory into standard output: convert_with_grelvin IN OUT.
#include <grelvin/grelvin.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: convert_with_grelvin IN OUT\n", stderr);
        return 2;
    }
    // On failure the message gives the overall result, the step that failed and its error code,
    // and the program exits with 1 before the in-memory pass runs.
    grelvin::FailureCause cause;
    const grelvin::Result result = grelvin::convertFileWithCause(argv[1], argv[2], &cause);
    if (result != grelvin::Result::converted) {
        std::fprintf(stderr, "%s: %s, %s (%ld)\n", argv[1], grelvin::describeResult(result),
                     grelvin::describeFailedStep(cause.step), cause.errorCode);
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    // The whole input file is read into memory a second time so that the same bytes can go through
    // the in-memory entry point.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The sink has no context, and its callback reports success only when fwrite wrote every byte,
    // so a short write to standard output counts as a failed write.
    const grelvin::Sink toStandardOutput{nullptr, [](void*, const char* data, std::size_t size) {
                                             return std::fwrite(data, 1, size, stdout) == size;
                                         }};
    const grelvin::Result inMemory =
        grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                              argv[1], toStandardOutput);
    // The exit code is 0 only when both the file pass and the in-memory pass converted.
    return inMemory == grelvin::Result::converted ? 0 : 1;
}
