#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/random.h>
#include <sys/syscall.h>
#endif
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/files.h"
#include "platform/system_calls.h"

namespace grelvin {

namespace {

// Whether the temporary's data is flushed to the disk before it replaces the
// output. Without it, a power cut shortly after a run may leave the name
// holding an empty or partial file on file systems that write data after
// metadata. The rename itself need not be flushed: after a crash the name
// holds the old file or the complete new one, either way a whole model.
constexpr bool kFlushBeforeReplace = true;

// The flush waits for every byte not yet on the disk. The writeback of each
// step of the temporary is started as soon as it is written, so the disk
// takes the text while the rest is formatted and the flush waits for the
// last step alone.
constexpr std::uint64_t kWritebackStep = std::uint64_t{1} << 20;

// How many symbolic links in a row an output path may pass through.
constexpr int kMaxLinkDepth = 40;

// The longest part of the output's name kept in its temporary's name, so that
// the temporary's name stays within the usual limit on a name (NAME_MAX).
constexpr std::size_t kMaxNameInTemporary = 200;
// What the temporary's name adds to that part: "." and ".grelvin-XXXXXX".
constexpr std::size_t kTemporaryNameExtra = 16;
static_assert(kMaxNameInTemporary + kTemporaryNameExtra <= NAME_MAX);

// The signals after which the temporary is removed before the process ends:
// every one whose default action ends the process and that a user, a shell, a
// batch tool or a resource limit sends. (SIGKILL cannot be caught; the
// signals of a fault in the program itself are left to end it at once.)
constexpr int kInterruptSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// One system call through the table in use.
template <auto Call, typename... Arguments>
auto sys(Arguments... arguments) {
    PosixCalls& calls = posixCalls();
    return (calls.*Call)(calls.context, arguments...);
}

// How many names a temporary is tried under before its creation fails: each
// name exists already with a chance of one in 62^6.
constexpr int kTemporaryAttempts = 100;

// Fills the six characters at `suffix` with a name part not guessed from the
// last: the system's random bytes, or when it has none to give the clock and
// a count of the names made.
void fillRandomSuffix(char* suffix) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> namesMade{0};
    std::uint64_t bits = 0;
#ifdef __linux__
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
#endif
    {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = (static_cast<std::uint64_t>(now.tv_sec) << 30U) ^
               static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(::getpid()) << 40U) ^
               (namesMade.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15U);
        // The finalizer of splitmix64 spreads every input bit over the word.
        bits = (bits ^ (bits >> 30U)) * 0xBF58476D1CE4E5B9U;
        bits = (bits ^ (bits >> 27U)) * 0x94D049BB133111EBU;
        bits ^= bits >> 31U;
    }
    for (int index = 0; index < 6; ++index) {
        suffix[index] = kAlphabet[bits % 62U];
        bits /= 62U;
    }
}

}  // namespace

// The record of one temporary: the open directory it lies in and its name
// there, so that removing it needs neither memory nor a path, and still finds
// it when the directory was renamed or replaced during the run. Records form
// a list that only grows: a record, once linked, stays for the life of the
// process and is reused by later outputs, so that a signal handler can walk
// the list at any moment without a lock, without allocating and without
// meeting freed memory.
//
// Who may read and write a record's directory and name follows its state:
// - idle: only the thread that claimed the record, which fills them in;
// - pending: the temporary may exist; the owner reads them (to rename or
//   remove the file) and a handler may claim the record by moving it, with
//   one compare-and-swap, to removing;
// - removing: the handler that moved it there reads them and removes the
//   file, then marks the record removed;
// - removed: the owner takes it back to idle.
// A handler reads the fields only after its swap succeeded, and the owner
// changes them or closes the directory only once it took the record from
// pending back to idle itself or saw the handler finish. So a record
// released and reused while a handler walks the list is either claimed with
// the temporary it now records or skipped: no handler ever removes a name
// through a record that no longer holds it, or through a descriptor that was
// closed and perhaps reused for another directory. The owner's wait, in the
// rare case that a handler claimed its record, ends when that handler's
// removal does; the handler itself never waits.
struct TemporaryEntry {
    TemporaryEntry* next = nullptr;  // set before the record is linked, then fixed
    std::atomic<bool> claimed{false};
    std::atomic<int> state{0};
    int directory = -1;
    char name[NAME_MAX + 1] = {};
};

namespace {

enum TemporaryState : int { kIdle = 0, kPending = 1, kRemoving = 2, kRemoved = 3 };

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<TemporaryEntry*>::is_always_lock_free,
              "the signal handler reads the registry without locks");

std::atomic<TemporaryEntry*> gTemporaries{nullptr};

// A record for a new temporary: a free one, or a new one linked at the head.
// Null when none is free and no memory is left.
TemporaryEntry* claimEntry() {
    for (TemporaryEntry* entry = gTemporaries.load(std::memory_order_acquire); entry != nullptr;
         entry = entry->next) {
        bool expected = false;
        if (entry->claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            return entry;
        }
    }
    auto* entry = new (std::nothrow) TemporaryEntry;
    if (entry == nullptr) {
        return nullptr;
    }
    entry->claimed.store(true, std::memory_order_relaxed);
    entry->next = gTemporaries.load(std::memory_order_relaxed);
    while (!gTemporaries.compare_exchange_weak(entry->next, entry, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
    return entry;
}

// Records `name` as pending in an idle record. Call with the interrupting
// signals blocked, before the file is created, so that no moment passes in
// which it exists unrecorded.
void activateEntry(TemporaryEntry& entry, const std::string& name) {
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.state.store(kPending, std::memory_order_release);
}

// Takes a pending record back to idle, once its file was renamed or removed
// or never created; waits for a handler that claimed it meanwhile. Call with
// the interrupting signals blocked.
void deactivateEntry(TemporaryEntry& entry) {
    int expected = kPending;
    if (entry.state.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel) ||
        expected == kIdle) {
        return;
    }
    while (entry.state.load(std::memory_order_acquire) != kRemoved) {
        ::sched_yield();
    }
    entry.state.store(kIdle, std::memory_order_relaxed);
}

// The record is free again: call with the interrupting signals blocked, once
// the temporary is renamed or removed.
void releaseEntry(OutputFile& file) {
    if (file.entry != nullptr) {
        deactivateEntry(*file.entry);
        if (file.entry->directory >= 0) {
            sys<&PosixCalls::close>(file.entry->directory);
            file.entry->directory = -1;
        }
        file.entry->claimed.store(false, std::memory_order_release);
        file.entry = nullptr;
    }
}

void removePendingTemporaries(int signalNumber) {
    for (TemporaryEntry* entry = gTemporaries.load(std::memory_order_acquire); entry != nullptr;
         entry = entry->next) {
        int expected = kPending;
        if (entry->state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) {
            ::unlinkat(entry->directory, entry->name, 0);
            entry->state.store(kRemoved, std::memory_order_release);
        }
    }
    // The handler was reset to the default on entry and the signal is blocked
    // until it returns: raised again, it then ends the process as it would
    // have without us, so the caller sees an interrupted run.
    ::raise(signalNumber);
}

// Blocks the interrupting signals in the calling thread for its lifetime.
struct SignalBlock {
    sigset_t previous{};
    SignalBlock() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signalNumber : kInterruptSignals) {
            sigaddset(&blocked, signalNumber);
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};

// Holds back, in the calling thread, the signals a write raises when it
// passes the file size limit (SIGXFSZ) or meets a pipe without a reader
// (SIGPIPE): the write then fails with EFBIG or EPIPE, which the caller
// reports, instead of the signal ending the process. The process's handling
// of these signals is left alone: the library's host may rely on it.
struct WriteSignalHold {
    sigset_t previous{};
    sigset_t held{};  // the signals blocked here that were not blocked before

    WriteSignalHold() {
        sigset_t raisedByWrites;
        sigemptyset(&raisedByWrites);
        sigaddset(&raisedByWrites, SIGXFSZ);
        sigaddset(&raisedByWrites, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &raisedByWrites, &previous);
        sigemptyset(&held);
        for (const int signalNumber : {SIGXFSZ, SIGPIPE}) {
            if (sigismember(&previous, signalNumber) == 0) {
                sigaddset(&held, signalNumber);
            }
        }
    }

    // After a failed write: takes the signal it raised, so that unblocking
    // does not deliver it. One that the caller blocked stays the caller's.
    void consumeRaised() {
        sigset_t pending;
        if (sigpending(&pending) != 0) {
            return;
        }
        for (const int signalNumber : {SIGXFSZ, SIGPIPE}) {
            if (sigismember(&held, signalNumber) == 1 && sigismember(&pending, signalNumber) == 1) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signalNumber);
                const struct timespec noWait {};
                while (sigtimedwait(&one, nullptr, &noWait) == signalNumber) {
                }
            }
        }
    }

    ~WriteSignalHold() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    WriteSignalHold(const WriteSignalHold&) = delete;
    WriteSignalHold& operator=(const WriteSignalHold&) = delete;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size != 0) {
        const ssize_t written = sys<&PosixCalls::write>(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written == 0) {
            errno = 0;  // a write that makes no progress: no error of the system's
        }
        if (written <= 0) {
            return false;  // an error, or a write that makes no progress
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the link at `path` lies in /proc, where links stand for the open
// files of a process (/dev/stdout, /dev/fd/N): their target names no place a
// file could be renamed to.
bool isDescriptorLink(const std::string& path) {
    const std::string prefix = directoryPrefix(path);
    char* resolved = ::realpath(prefix.empty() ? "." : prefix.c_str(), nullptr);
    if (resolved == nullptr) {
        return false;
    }
    const bool inProc = std::strncmp(resolved, "/proc/", 6) == 0;
    std::free(resolved);
    return inProc;
}

// Follows the symbolic links at `path` to the name they end at, which may not
// exist yet. False on a loop or a failed look-up; `throughDescriptor` is set
// when the chain passes through a process's descriptor link.
bool resolveLinks(std::string& path, bool& throughDescriptor) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat status {};
        if (sys<&PosixCalls::lstat>(path.c_str(), &status) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            return true;
        }
        if (isDescriptorLink(path)) {
            throughDescriptor = true;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length =
            sys<&PosixCalls::readlink>(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            if (length >= 0) {
                errno = ENAMETOOLONG;
            }
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : directoryPrefix(path) + target;
    }
    errno = ELOOP;
    return false;
}

bool openInPlace(const char* path, const struct stat& inputStatus, OutputFile& file) {
    // Appending leaves alone what a shell's >> redirection kept; after > the
    // file is empty anyway.
    const int fd = sys<&PosixCalls::open>(path, O_WRONLY | O_APPEND | O_CLOEXEC, mode_t{0});
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool known = sys<&PosixCalls::fstat>(fd, &status) == 0;
    if (!known || sameFile(status, inputStatus)) {
        const int error = known ? 0 : errno;  // the input itself: a refusal of ours
        sys<&PosixCalls::close>(fd);
        errno = error;
        return false;
    }
    file.handle = fd;
    file.inPlace = true;
    file.targetPath = path;
    return true;
}

// How the output's directory is opened: only as a place to create, rename and
// remove names in. O_PATH needs no permission to read the directory, so a
// directory that may be written and searched but not listed works as it does
// for any program that creates a file there.
#ifdef O_PATH
constexpr int kDirectoryAccess = O_PATH;
#elif defined(O_SEARCH)
constexpr int kDirectoryAccess = O_SEARCH;
#else
constexpr int kDirectoryAccess = O_RDONLY;
#endif

// The last component of `path`: what follows its last slash.
const char* baseName(const std::string& path) {
    return path.c_str() + directoryPrefix(path).size();
}

// How much of `name` a temporary's name keeps: at most `most` bytes, cut
// before a byte that continues a UTF-8 character, so that a file system that
// requires valid names accepts the temporary's.
std::size_t keptLength(const std::string& name, std::size_t most) {
    std::size_t length = std::min(name.size(), most);
    while (length > 0 && length < name.size() &&
           (static_cast<unsigned char>(name[length]) & 0xC0U) == 0x80U) {
        --length;
    }
    return length;
}

// ".NAME.grelvin-XXXXXX", keeping `kept` bytes of the output's name.
std::string temporaryName(const std::string& outputName, std::size_t kept) {
    std::string name;
    name.reserve(kept + kTemporaryNameExtra);
    name += '.';
    name.append(outputName, 0, kept);
    name += ".grelvin-XXXXXX";
    return name;
}

// Whether the process may set any file's owner, which in a sticky directory
// also lets it replace a file it does not own.
bool mayOwnAnyFile() {
#ifdef __linux__
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, capabilities) == 0) {
        return (capabilities[CAP_FOWNER / 32].effective & (1U << (CAP_FOWNER % 32))) != 0;
    }
#endif
    return ::geteuid() == 0;
}

// Whether the rename will be allowed to replace the existing output: in a
// sticky directory (/tmp), only the owner of the file or of the directory, or
// a process that may own any file, may. Checked before anything is written,
// so that the run fails as an output that cannot be opened.
bool mayReplaceIn(int directory, const OutputFile& file) {
    struct stat status {};
    if (sys<&PosixCalls::fstat>(directory, &status) != 0 || (status.st_mode & S_ISVTX) == 0) {
        return true;  // the rename decides
    }
    const uid_t self = ::geteuid();
    return file.owner == self || status.st_uid == self || mayOwnAnyFile();
}

// Frees the record of a temporary that could not be made; false, with errno
// as the failure left it.
bool releaseAfterFailure(OutputFile& file) {
    const int error = errno;
    releaseEntry(file);
    errno = error;
    return false;
}

// A new file beside the output, created exclusively relative to the output's
// open directory: a leading dot and no ".e" ending, so that no batch takes it
// for an output. The directory's descriptor stays open in the temporary's
// record until the temporary is renamed or removed, so that both happen in
// the directory it was created in, wherever that directory has moved, and so
// that the output's full path may be as long as the system accepts while the
// temporary's would be longer.
bool createTemporary(OutputFile& file) {
    const std::string directoryPath = directoryPrefix(file.targetPath);
    const std::string outputName = baseName(file.targetPath);
    if (outputName.empty()) {
        errno = EISDIR;  // a path that ends in a slash names a directory
        return false;
    }
    file.entry = claimEntry();
    if (file.entry == nullptr) {
        errno = ENOMEM;
        return false;
    }
    const int directory =
        sys<&PosixCalls::open>(directoryPath.empty() ? "." : directoryPath.c_str(),
                               kDirectoryAccess | O_DIRECTORY | O_CLOEXEC, mode_t{0});
    if (directory < 0) {
        return releaseAfterFailure(file);
    }
    file.entry->directory = directory;
    if (file.keepsOwner && !mayReplaceIn(directory, file)) {
        errno = EPERM;
        return releaseAfterFailure(file);
    }
    // A new output is created as any program creates a file, so that the
    // kernel applies the process's umask (or the directory's default ACL).
    // The temporary of an existing output is private until its mode is set.
    const mode_t mode = file.keepsOwner ? 0600U : 0666U;
    // A file system whose names are shorter than usual refuses the name: it
    // is tried again keeping less of the output's name.
    std::size_t kept = keptLength(outputName, kMaxNameInTemporary);
    std::string name = temporaryName(outputName, kept);
    // Made before the file exists: no allocation may fail between the file's
    // creation and its owner knowing of it.
    std::string temporaryPath;
    temporaryPath.reserve(directoryPath.size() + name.size());
    const SignalBlock block;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        fillRandomSuffix(name.data() + name.size() - 6);
        if (name == outputName) {
            continue;  // a cut name may spell the output's own
        }
        activateEntry(*file.entry, name);
        const int fd = sys<&PosixCalls::openat>(directory, name.c_str(),
                                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            file.handle = fd;
            file.temporaryPath = std::move(temporaryPath.append(directoryPath).append(name));
            return true;
        }
        const int error = errno;
        deactivateEntry(*file.entry);
        errno = error;
        if (error == ENAMETOOLONG && kept > 0) {
            kept = keptLength(outputName, kept / 2);
            name = temporaryName(outputName, kept);
        } else if (error != EEXIST) {
            break;
        }
    }
    return releaseAfterFailure(file);
}

}  // namespace

PosixCalls& posixCalls() {
    static PosixCalls calls = realPosixCalls();
    return calls;
}

const PosixCalls& realPosixCalls() {
    static const PosixCalls calls = {
        nullptr,
        [](void*, const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](void*, int fd) { return ::close(fd); },
        [](void*, int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); },
        [](void*, int fd, void* buffer, std::size_t count, off_t offset) {
            return ::pread(fd, buffer, count, offset);
        },
        [](void*, int fd, const void* data, std::size_t count) { return ::write(fd, data, count); },
        [](void*, int fd, struct stat* status) { return ::fstat(fd, status); },
        [](void*, const char* path, struct stat* status) { return ::stat(path, status); },
        [](void*, const char* path, struct stat* status) { return ::lstat(path, status); },
        [](void*, const char* path, char* buffer, std::size_t size) {
            return ::readlink(path, buffer, size);
        },
        [](void*, int fd, mode_t mode) { return ::fchmod(fd, mode); },
        [](void*, int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
        [](void*, int fd) { return ::fdatasync(fd); },
        [](void*, [[maybe_unused]] int fd, [[maybe_unused]] off_t offset,
           [[maybe_unused]] off_t length) {
#ifdef __linux__
            return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
            return 0;
#endif
        },
        [](void*, int directory, const char* name, int flags, mode_t mode) {
            return ::openat(directory, name, flags, mode);
        },
        [](void*, int fromDirectory, const char* from, int toDirectory, const char* to) {
            return ::renameat(fromDirectory, from, toDirectory, to);
        },
        [](void*, int directory, const char* name, int flags) {
            return ::unlinkat(directory, name, flags);
        },
    };
    return calls;
}

long fileTooLargeCode() noexcept {
    return EFBIG;
}

long outOfMemoryCode() noexcept {
    return ENOMEM;
}

void initPlatform() {
    // A size limit or a closed pipe then fails the write, which the converter
    // reports and cleans up after, instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    struct sigaction action {};
    action.sa_handler = removePendingTemporaries;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kInterruptSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : kInterruptSignals) {
        // A signal the caller ignores (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

namespace {

// Opens and looks at an input; `flags` are those of open(2).
bool openForReading(const char* path, int flags, InputFile& file, long& errorCode) {
    const int fd = sys<&PosixCalls::open>(path, flags, mode_t{0});
    if (fd < 0) {
        errorCode = errno;
        return false;
    }
    struct stat status {};
    if (sys<&PosixCalls::fstat>(fd, &status) != 0) {
        errorCode = errno;
        sys<&PosixCalls::close>(fd);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        sys<&PosixCalls::close>(fd);
        errorCode = EISDIR;
        return false;
    }
    closeInputFile(file);
    file.handle = fd;
    file.isRegular = S_ISREG(status.st_mode);
    file.size =
        file.isRegular && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return true;
}

}  // namespace

bool openInputFile(const char* path, InputFile& file, long& errorCode) {
    return openForReading(path, O_RDONLY | O_CLOEXEC, file, errorCode);
}

bool openRegularInputFile(const char* path, InputFile& file, long& errorCode) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer. On a regular
    // file the flag changes nothing.
    InputFile opened;
    if (!openForReading(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, opened, errorCode)) {
        return false;
    }
    if (!opened.isRegular) {
        errorCode = EINVAL;
        return false;
    }
    file = std::move(opened);
    return true;
}

bool isRegularFile(const char* path) {
    struct stat status {};
    return sys<&PosixCalls::stat>(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool listDirectory(const char* path, std::vector<std::string>& names) {
    names.clear();
    // Closed however the listing ends, a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path), ::closedir);
    if (directory == nullptr) {
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            break;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    // readdir gives nullptr at the end and on an error; only errno tells.
    if (errno != 0) {
        names.clear();
        return false;
    }
    return true;
}

bool readInputFile(InputFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t& delivered) {
    const int fd = descriptor(file.handle);
    auto* next = static_cast<char*>(buffer);
    delivered = 0;
    // A read may deliver fewer bytes than asked for before the end; only a
    // read that delivers nothing is the end.
    while (delivered < count) {
        const std::size_t wanted = count - delivered;
        ssize_t got = 0;
        if (file.isRegular) {
            const std::uint64_t at = offset + delivered;
            if (at > static_cast<std::uint64_t>(LLONG_MAX)) {
                return true;  // beyond any file's end
            }
            got = sys<&PosixCalls::pread>(fd, next + delivered, wanted, static_cast<off_t>(at));
        } else {
            got = sys<&PosixCalls::read>(fd, next + delivered, wanted);
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            file.readError = errno;
            return false;
        }
        if (got == 0) {
            return true;
        }
        delivered += static_cast<std::size_t>(got);
    }
    return true;
}

void closeInputFile(InputFile& file) {
    if (file.handle >= 0) {
        sys<&PosixCalls::close>(descriptor(file.handle));
        file.handle = -1;
    }
}

namespace {

// The first failure of an output is the one that tells why it failed.
void noteFailure(OutputFile& file, FileStep step, int error) {
    if (file.failure.step == FileStep::none) {
        file.failure = {step, error};
    }
}

// openOutputFile, which on failure leaves the cause in errno, or in
// file.failure when it is the temporary's creation.
bool prepareOutputFile(const char* path, const InputFile& input, OutputFile& file) {
    discardOutputFile(file);
    file = OutputFile();
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;  // names no file, as open("") says
        return false;
    }
    struct stat inputStatus {};
    if (sys<&PosixCalls::fstat>(descriptor(input.handle), &inputStatus) != 0) {
        return false;
    }
    struct stat status {};
    const bool exists = sys<&PosixCalls::stat>(path, &status) == 0;
    if (!exists && errno != ENOENT) {
        return false;
    }
    if (exists) {
        if (sameFile(status, inputStatus) || S_ISDIR(status.st_mode)) {
            // The input under another name is a refusal of ours, without a code.
            errno = S_ISDIR(status.st_mode) ? EISDIR : 0;
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            return openInPlace(path, inputStatus, file);  // a device, a pipe
        }
    }

    std::string target = path;
    bool throughDescriptor = false;
    if (!resolveLinks(target, throughDescriptor)) {
        return false;
    }
    if (throughDescriptor) {
        return openInPlace(path, inputStatus, file);
    }
    file.targetPath = std::move(target);
    if (exists) {
        // More than one hard link: this name gets the new model, the other
        // names keep the old one, as with any file replaced by renaming.
        file.keepsOwner = true;
        file.mode = status.st_mode & 07777U;
        file.owner = status.st_uid;
        file.group = status.st_gid;
    }
    if (!createTemporary(file)) {
        noteFailure(file, FileStep::createTemporary, errno);
        return false;
    }
    return true;
}

}  // namespace

bool openOutputFile(const char* path, const InputFile& input, OutputFile& file) {
    if (prepareOutputFile(path, input, file)) {
        return true;
    }
    noteFailure(file, FileStep::openOutput, errno);
    return false;
}

bool writeOutputFile(OutputFile& file, const char* data, std::size_t size) {
    if (file.handle < 0) {
        noteFailure(file, FileStep::write, EBADF);
        return false;
    }
    WriteSignalHold hold;
    if (!writeAll(descriptor(file.handle), data, size)) {
        const int error = errno;
        hold.consumeRaised();
        noteFailure(file, FileStep::write, error);
        errno = error;
        return false;
    }
    file.written += size;
    if (kFlushBeforeReplace && !file.inPlace &&
        file.written - file.writebackStart >= kWritebackStep) {
        static_cast<void>(sys<&PosixCalls::startWriteback>(
            descriptor(file.handle), static_cast<off_t>(file.writebackStart),
            static_cast<off_t>(file.written - file.writebackStart)));
        file.writebackStart = file.written;
    }
    return true;
}

bool commitOutputFile(OutputFile& file) {
    if (file.handle < 0) {
        noteFailure(file, FileStep::close, EBADF);
        return false;
    }
    const int fd = descriptor(file.handle);
    if (file.inPlace) {
        file.handle = -1;
        if (sys<&PosixCalls::close>(fd) != 0) {
            noteFailure(file, FileStep::close, errno);
            return false;
        }
        return true;
    }
    bool complete = !kFlushBeforeReplace || sys<&PosixCalls::fdatasync>(fd) == 0;
    if (!complete) {
        noteFailure(file, FileStep::flush, errno);
    }
    if (file.keepsOwner) {
        // Only root may give a file away; a member of the group may still set
        // the group. Failing both, the new file keeps this process's owner.
        if (sys<&PosixCalls::fchown>(fd, file.owner, file.group) != 0) {
            static_cast<void>(sys<&PosixCalls::fchown>(fd, static_cast<uid_t>(-1), file.group));
        }
    }
    // After the owner, which clears the set-user-ID bits. A file system
    // without permission bits refuses; the model is then kept all the same.
    // A new output has the mode it was created with.
    if (file.keepsOwner) {
        static_cast<void>(sys<&PosixCalls::fchmod>(fd, static_cast<mode_t>(file.mode)));
    }
    file.handle = -1;
    if (sys<&PosixCalls::close>(fd) != 0) {
        noteFailure(file, FileStep::close, errno);
        complete = false;
    }
    if (complete) {
        const SignalBlock block;
        // Both names relative to the directory the temporary was made in: the
        // model replaces the output there, even when that directory was
        // renamed, or its path made to lead elsewhere, during the run.
        const int directory = file.entry->directory;
        complete = sys<&PosixCalls::renameat>(directory, file.entry->name, directory,
                                              baseName(file.targetPath)) == 0;
        if (complete) {
            file.temporaryPath.clear();
            releaseEntry(file);
        } else {
            noteFailure(file, FileStep::rename, errno);
        }
    }
    if (!complete) {
        discardOutputFile(file);
        return false;
    }
    return true;
}

void discardOutputFile(OutputFile& file) {
    if (file.handle >= 0) {
        sys<&PosixCalls::close>(descriptor(file.handle));
        file.handle = -1;
    }
    if (!file.temporaryPath.empty() || file.entry != nullptr) {
        const SignalBlock block;
        if (!file.temporaryPath.empty() && file.entry != nullptr) {
            sys<&PosixCalls::unlinkat>(file.entry->directory, file.entry->name, 0);
            file.temporaryPath.clear();
        }
        releaseEntry(file);
    }
}

void writeConsole(std::string_view text) {
    static_cast<void>(writeAll(STDOUT_FILENO, text.data(), text.size()));
}

std::string pathForText(std::string_view utf8Path) {
    return std::string(utf8Path);
}

}  // namespace grelvin
