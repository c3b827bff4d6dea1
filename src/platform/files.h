#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grelvin {

// The file layer: the few operations the converter needs from the operating
// system, with one back end per platform. Handles are plain integers wide
// enough for a descriptor or a Windows handle. Paths are given as the bytes
// of the command line (on Windows, UTF-8 made from the wide command line).

// The step of reading an input or writing an output that failed, for
// callers that tell why a run failed.
enum class FileStep {
    none,
    openInput,
    readInput,
    openOutput,  // looking up the output path, opening a device or pipe, or refusing it
    createTemporary,
    write,
    flush,  // the temporary's data to the disk
    close,
    rename,  // the temporary over the output path
};

// A failed step and the system's code for it (errno, or GetLastError on
// Windows); 0 where the step failed without one: a refusal of our own (the
// output is the input), a write that makes no progress.
struct FileFailure {
    FileStep step = FileStep::none;
    long errorCode = 0;
};

// The system's codes for two failures that callers find themselves rather
// than the system: a file too large to take, memory that ran out.
long fileTooLargeCode() noexcept;
long outOfMemoryCode() noexcept;

// An open input, closed when its owner goes. A regular file is read at any
// offset on demand; anything else (a pipe, a terminal, a device) is a stream
// read once from its start.
struct InputFile {
    std::intptr_t handle = -1;
    bool isRegular = false;
    std::uint64_t size = 0;  // of a regular file, when it was opened
    long readError = 0;      // the system's code of the last failed read

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile();
};

// Makes the process report failed writes as errors instead of signals, and
// makes an interrupting signal remove the temporary output before the
// process ends by that signal.
void initPlatform();

// Opens an existing file for reading, shared with other openers for reading
// only. On failure returns false with the platform's error code.
bool openInputFile(const char* path, InputFile& file, long& errorCode);

// Reads up to `count` bytes into `buffer`: at `offset` from a regular file,
// the next bytes of a stream (whose offset is then ignored). `delivered`
// falls short of `count` only at the end of the file. Returns false when the
// read failed, with the system's code in `file.readError`: an I/O error is
// not the end of the file.
bool readInputFile(InputFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t& delivered);

void closeInputFile(InputFile& file);

// Opens `path` for reading as openInputFile does, but only when it is a
// regular file (a symbolic link to one included): a pipe, a device or a
// directory is refused, without waiting for a pipe's writer to appear.
bool openRegularInputFile(const char* path, InputFile& file, long& errorCode);

// Whether `path` names a regular file, following symbolic links; false for
// anything else and when it cannot be looked up.
bool isRegularFile(const char* path);

// The names of the entries of the directory `path`, in the order the system
// gives them, without "." and "..". On Windows, names that are not valid
// UTF-16 are left out: no UTF-8 name could open them. False when the
// directory cannot be opened or read to its end; `names` then holds no
// partial listing.
bool listDirectory(const char* path, std::vector<std::string>& names);

// A temporary output that an interrupting signal must remove; the platform's
// own record, which a signal handler can read at any moment.
struct TemporaryEntry;

// An output being written. A regular file (or a path that does not exist
// yet) is written to a new temporary file beside it, which only a complete,
// closed model replaces the path with; a device or a pipe is written in
// place. An uncommitted temporary is removed when its owner goes.
struct OutputFile {
    std::intptr_t handle = -1;
    bool inPlace = false;
    std::string targetPath;     // the file the model replaces: links resolved
    std::string temporaryPath;  // empty when writing in place
    bool keepsOwner = false;    // an existing file's owner and mode to keep
    std::uint32_t mode = 0;     // on Windows, the attributes kept
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t written = 0;         // bytes written so far
    std::uint64_t writebackStart = 0;  // where the writeback not yet started begins
    TemporaryEntry* entry = nullptr;   // the temporary's record, while it exists
    FileFailure failure;               // the step that failed, once one has

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
};

// Prepares writing `path`: creates the temporary (or opens a device or pipe).
// Refuses, before anything is created, an empty path and a path that names
// the file open as `input` under any name. Nothing under `path` changes until commit.
// Each of the functions below that fails records in `file.failure` the step
// that failed (opening, creating the temporary, writing, flushing, closing,
// renaming) and the system's code; the first failure is kept.
bool openOutputFile(const char* path, const InputFile& input, OutputFile& file);

// Writes all of `data`; false on any failure, a write that makes no progress
// included.
bool writeOutputFile(OutputFile& file, const char* data, std::size_t size);

// Makes the written bytes the content of the output: the temporary is closed
// and renamed over the path, keeping an existing file's permission bits (and
// owner and group where the process may set them). On failure the temporary
// is removed and the path keeps what it held.
bool commitOutputFile(OutputFile& file);

// Abandons the output: the temporary is removed, the path keeps what it held.
void discardOutputFile(OutputFile& file);

// Writes text to standard output in one piece: `text` followed by
// `argument` and a line feed when `argument` is given.
void writeConsole(std::string_view text);
void writeConsoleLine(std::string_view text, std::string_view argument);

// A path as the comment block and the messages show it. On Windows, the bytes
// of the ANSI code page when it represents every character of the path (what
// the narrow command line gave), UTF-8 otherwise; elsewhere the path as given.
std::string pathForText(std::string_view utf8Path);

#ifdef _WIN32
// The arguments of the wide command line after the program's name, as
// UTF-8 (an unpaired surrogate becomes U+FFFD), with the pointers the shared
// code takes.
struct Utf8Arguments {
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
};

// False when memory ran out.
bool utf8Arguments(int argc, wchar_t** argv, Utf8Arguments& command) noexcept;
#endif

}  // namespace grelvin
