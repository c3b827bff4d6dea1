#include "exporter/export_run.h"
#include "platform/files.h"

#ifdef _WIN32
#include <new>
#include <string>
#include <vector>

// The wide command line (linked with -municode), so that a path in any
// language reaches the file calls whole; the shared code takes it as UTF-8.
int wmain(int argc, wchar_t** argv) {
    grelvin::initPlatform();
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    try {
        for (int i = 1; i < argc; ++i) {
            arguments.push_back(grelvin::utf8FromWide(argv[i]));
        }
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
    } catch (const std::bad_alloc&) {
        grelvin::writeConsole("grelvin-export: out of memory\n");
        return grelvin::exporter::kExitInput;
    }
    return grelvin::exporter::runExport(static_cast<int>(pointers.size()), pointers.data());
}
#else
int main(int argc, char** argv) {
    grelvin::initPlatform();
    return grelvin::exporter::runExport(argc - 1, argv + 1);
}
#endif
