#pragma once

// One system call of the POSIX file layer made to fail with a chosen error,
// through the PosixCalls seam, and the table of the steps such failures are
// reported at: the library's conversion and its export each run the table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "grelvin/grelvin.h"
#include "platform/system_calls.h"

namespace grelvin::testing {

enum class FailingCall {
    none,
    openInput,  // the first open for reading: the model
    pread,
    statOutput,  // the look-up of the output path
    createTemporary,
    write,
    fdatasync,
    closeTemporary,
    rename,
};

struct CallFailure {
    FailingCall call = FailingCall::none;
    int error = EIO;
    long succeedFirst = 0;    // calls of that kind that succeed before one fails
    bool returnZero = false;  // the call returns 0 (a write that takes nothing)
    long seen = 0;
    int temporaryFd = -1;
};

namespace failing_calls_detail {

inline CallFailure& failureOf(void* context) {
    return *static_cast<CallFailure*>(context);
}

inline bool failsNow(void* context, FailingCall call) {
    CallFailure& f = failureOf(context);
    return f.call == call && f.seen++ >= f.succeedFirst;
}

template <typename Result>
Result fail(void* context) {
    if (failureOf(context).returnZero) {
        return 0;
    }
    errno = failureOf(context).error;
    return -1;
}

}  // namespace failing_calls_detail

// Installs the failing call for the lifetime of the object; every other call
// is the real one.
class FailingCalls {
public:
    explicit FailingCalls(CallFailure& failure) {
        using namespace failing_calls_detail;
        PosixCalls calls = realPosixCalls();
        calls.context = &failure;
        calls.open = [](void* context, const char* path, int flags, mode_t mode) {
            const bool reads = (flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0;
            if (reads && failsNow(context, FailingCall::openInput)) {
                return fail<int>(context);
            }
            return ::open(path, flags, mode);
        };
        // The temporary is created relative to the output's directory.
        calls.openat = [](void* context, int directory, const char* name, int flags, mode_t mode) {
            const bool creates = (flags & O_CREAT) != 0;
            if (creates && failsNow(context, FailingCall::createTemporary)) {
                return fail<int>(context);
            }
            const int fd = ::openat(directory, name, flags, mode);
            if (creates) {
                failureOf(context).temporaryFd = fd;
            }
            return fd;
        };
        calls.pread = [](void* context, int fd, void* buffer, std::size_t count, off_t offset) {
            return failsNow(context, FailingCall::pread) ? fail<ssize_t>(context)
                                                         : ::pread(fd, buffer, count, offset);
        };
        calls.stat = [](void* context, const char* path, struct stat* status) {
            return failsNow(context, FailingCall::statOutput) ? fail<int>(context)
                                                              : ::stat(path, status);
        };
        calls.write = [](void* context, int fd, const void* data, std::size_t count) {
            return failsNow(context, FailingCall::write) ? fail<ssize_t>(context)
                                                         : ::write(fd, data, count);
        };
        calls.fdatasync = [](void* context, int fd) {
            return failsNow(context, FailingCall::fdatasync) ? fail<int>(context) : ::fdatasync(fd);
        };
        calls.close = [](void* context, int fd) {
            const int result = ::close(fd);
            return fd == failureOf(context).temporaryFd &&
                           failsNow(context, FailingCall::closeTemporary)
                       ? fail<int>(context)
                       : result;
        };
        calls.renameat = [](void* context, int fromDirectory, const char* from, int toDirectory,
                            const char* to) {
            return failsNow(context, FailingCall::rename)
                       ? fail<int>(context)
                       : ::renameat(fromDirectory, from, toDirectory, to);
        };
        posixCalls() = calls;
    }
    ~FailingCalls() { posixCalls() = realPosixCalls(); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
};

// What the output path names in a case.
enum class OutputTarget {
    oldFile,  // an existing file, which must keep its bytes
    folder,
    theInput,  // the input itself, under its own name
};

struct StepCase {
    const char* name;
    CallFailure failure;
    FailedStep step;
    long errorCode;
    Result result;  // of the conversion; the export's is the result of the same name
    OutputTarget target = OutputTarget::oldFile;
};

// Each step failing, with an error code of its own so that codes cannot be
// taken for one another. The model must be read through several windows.
inline const StepCase kStepCases[] = {
    {"the input cannot be opened",
     {.call = FailingCall::openInput, .error = EACCES},
     FailedStep::openInput,
     EACCES,
     Result::cannotOpenInput},
    {"the first read of the input fails",
     {.call = FailingCall::pread, .error = EIO},
     FailedStep::readInput,
     EIO,
     Result::readFailed},
    {"a later read of the input fails",
     {.call = FailingCall::pread, .error = ENXIO, .succeedFirst = 2},
     FailedStep::readInput,
     ENXIO,
     Result::readFailed},
    {"the output cannot be looked up",
     {.call = FailingCall::statOutput, .error = ELOOP},
     FailedStep::openOutput,
     ELOOP,
     Result::cannotOpenOutput},
    {"the output is a folder",
     {},
     FailedStep::openOutput,
     EISDIR,
     Result::cannotOpenOutput,
     OutputTarget::folder},
    {"the output is the input: a refusal without a system code",
     {},
     FailedStep::openOutput,
     0,
     Result::cannotOpenOutput,
     OutputTarget::theInput},
    {"the temporary cannot be created",
     {.call = FailingCall::createTemporary, .error = EROFS},
     FailedStep::createTemporary,
     EROFS,
     Result::cannotOpenOutput},
    {"every temporary name is taken",
     {.call = FailingCall::createTemporary, .error = EEXIST},
     FailedStep::createTemporary,
     EEXIST,
     Result::cannotOpenOutput},
    {"a write fails",
     {.call = FailingCall::write, .error = ENOSPC},
     FailedStep::write,
     ENOSPC,
     Result::writeFailed},
    {"a write takes nothing: no system code",
     {.call = FailingCall::write, .returnZero = true},
     FailedStep::write,
     0,
     Result::writeFailed},
    {"the flush to the disk fails",
     {.call = FailingCall::fdatasync, .error = EDQUOT},
     FailedStep::flush,
     EDQUOT,
     Result::writeFailed},
    {"closing the temporary fails",
     {.call = FailingCall::closeTemporary, .error = EFBIG},
     FailedStep::close,
     EFBIG,
     Result::writeFailed},
    {"the rename fails",
     {.call = FailingCall::rename, .error = EXDEV},
     FailedStep::rename,
     EXDEV,
     Result::writeFailed},
};

}  // namespace grelvin::testing
