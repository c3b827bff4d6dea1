#include "exporter/export_run.h"
#include "platform/files.h"

#ifdef _WIN32
// The wide command line (linked with -municode), so that a path in any
// language reaches the file calls whole; the shared code takes it as UTF-8.
int wmain(int argc, wchar_t** argv) {
    grelvin::initPlatform();
    grelvin::Utf8Arguments command;
    if (!grelvin::utf8Arguments(argc, argv, command)) {
        grelvin::writeConsole("grelvin-export: out of memory\n");
        return grelvin::exporter::kExitInput;
    }
    return grelvin::exporter::runExport(static_cast<int>(command.pointers.size()),
                                        command.pointers.data());
}
#else
int main(int argc, char** argv) {
    grelvin::initPlatform();
    return grelvin::exporter::runExport(argc - 1, argv + 1);
}
#endif
