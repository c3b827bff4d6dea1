#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/model_file_builder.h"

namespace grelvin::testing {

struct ProcessResult {
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;  // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if one did
};

struct ProcessOptions {
    std::string standardInput{};
    long fileSizeLimit = 0;  // bytes a file may grow to; 0 for no limit
    long memoryLimit = 0;    // bytes of address space; 0 for no limit
    int signalToSend = 0;    // sent once, signalDelayMicroseconds after the start
    long signalDelayMicroseconds = 0;
    int ignoredSignal = 0;  // set to be ignored in the child, as nohup does
};

// Runs `program` with `arguments` in `workingDirectory`, feeding it
// `standardInput`, and collects both output streams and the exit status.
// `fileSizeLimit`, when not 0, limits the size of files the child may write.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const std::string& standardInput = {}, long fileSizeLimit = 0);
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const ProcessOptions& options);

// A fresh empty directory under the system's temporary directory, removed
// with its contents when the object goes.
struct ScratchDirectory {
    std::filesystem::path path;
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

// Writes the file anew; true when every byte was written and the file closed.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes);
bool writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// The names of the entries of `directory`, sorted.
std::vector<std::string> directoryListing(const std::filesystem::path& directory);

}  // namespace grelvin::testing
