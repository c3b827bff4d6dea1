#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/windows_calls.h"

// The Windows back end of the file layer. Paths arrive as UTF-8 (made from
// the wide command line) and go to the wide calls as UTF-16, so that a name
// in any language can be opened whatever the ANSI code page.

namespace grelvin {

namespace {

// The largest count handed to one ReadFile or WriteFile call: the calls take
// a 32-bit count.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The longest path the wide calls take, in UTF-16 units, with its final zero.
constexpr std::size_t kMaxPathUnits = 32768;

// Whether the temporary is flushed to the disk before it replaces the output,
// so that a power cut after the run cannot leave the name holding a file
// whose data never reached the disk.
constexpr bool kFlushBeforeReplace = true;

// The longest part of the output's name kept in its temporary's name, in
// UTF-16 units, so that the temporary's name stays within the 255 units of a
// name on NTFS.
constexpr std::size_t kMaxNameInTemporary = 200;

// How many names a new temporary tries before giving up: each is taken only
// when no file of that name exists.
constexpr int kTemporaryAttempts = 100;

// How often, and how far apart, the rename over an existing output is tried
// while another process holds the output open without delete sharing.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplacePauseMilliseconds = 50;

// The attributes of an existing output that the model replacing it keeps.
// The archive bit is set on every new file anyway; a read-only output is not
// replaced at all.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The exit status after a Ctrl-C, Ctrl-Break or closed console: the one
// Windows itself gives a console process that Ctrl-C ends.
constexpr UINT kInterruptedStatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

HANDLE toHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t fromHandle(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

bool isOpen(std::intptr_t handle) {
    return handle != fromHandle(INVALID_HANDLE_VALUE) && handle != 0;
}

// One system call through the table in use.
// The arguments take the entry's parameter types at the call.
template <typename Return, typename... Parameters>
Return sys(Return (*WindowsCalls::*entry)(void*, Parameters...),
           std::type_identity_t<Parameters>... arguments) {
    WindowsCalls& calls = windowsCalls();
    return (calls.*entry)(calls.context, arguments...);
}

// UTF-8 to UTF-16. False, with the system's error code set, for bytes that are
// not UTF-8.
bool widen(std::string_view utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) {
        return true;
    }
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int size = static_cast<int>(utf8.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                                 length) == length;
}

// UTF-16 to UTF-8; with `strict`, false for text that is not UTF-16 (an
// unpaired surrogate), otherwise such a unit becomes U+FFFD.
bool narrow(std::wstring_view wide, std::string& utf8, bool strict) {
    utf8.clear();
    if (wide.empty()) {
        return true;
    }
    if (wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    utf8.resize(static_cast<std::size_t>(length));
    return ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, utf8.data(), length, nullptr,
                                 nullptr) == length;
}

bool writeAll(HANDLE handle, const char* data, std::size_t size) {
    while (size != 0) {
        const auto chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
        DWORD written = 0;
        if (!sys(&WindowsCalls::writeFile, handle, data, chunk, &written)) {
            return false;
        }
        if (written == 0) {
            // A write that makes no progress: no error of the system's.
            ::SetLastError(ERROR_SUCCESS);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Closes a handle when it goes.
struct HandleOwner {
    HANDLE handle;
    explicit HandleOwner(HANDLE owned) : handle(owned) {}
    ~HandleOwner() { sys(&WindowsCalls::closeHandle, handle); }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
};

// The volume serial number and file index of an open file: the identity that
// every name of the file shares. Fails for what is not a file (a pipe).
bool fileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return sys(&WindowsCalls::getFileInformation, handle, &information) != 0;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The length of the folder part of `path`, its last separator included; a
// drive-relative "D:name" keeps its "D:".
std::size_t directoryLength(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// The path of the file a symbolic link at `path` ends at, from a handle that
// followed the link: the temporary goes beside that file and replaces it, and
// the link stays as it was. A path that is no link is kept as given.
bool resolveLink(const std::wstring& path, HANDLE followed, std::wstring& target) {
    const DWORD attributes = sys(&WindowsCalls::getFileAttributes, path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        target = path;
        return true;
    }
    target.assign(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            sys(&WindowsCalls::getFinalPathName, followed, target.data(),
                static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= kMaxPathUnits) {
            return false;
        }
        if (length < target.size()) {
            target.resize(length);
            return true;
        }
        target.assign(length, L'\0');  // the size asked for, its final zero included
    }
    return false;
}

// A few characters that make a temporary's name new; CREATE_NEW refuses a
// name that is taken, and the next attempt draws another.
std::uint64_t nextNameBits(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t bits = state;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    return bits ^ (bits >> 31);
}

}  // namespace

// The record of one temporary. Records form a list that only grows: a record,
// once linked, stays for the life of the process and is reused by later
// outputs, so that the console's control handler, which runs on a thread of
// its own, can walk the list at any moment without meeting freed memory, and
// without allocating. Each record has a lock, held while its temporary is
// created, renamed or removed and while the handler looks at it: the handler
// sees each temporary either not yet created or existing with its path, never
// half made, and a rename in progress either done or not begun.
struct TemporaryEntry {
    TemporaryEntry* next = nullptr;  // set before the record is linked, then fixed
    std::atomic<bool> claimed{false};
    SRWLOCK lock = SRWLOCK_INIT;
    bool active = false;               // under the lock: the file at `path` exists
    wchar_t path[kMaxPathUnits] = {};  // under the lock
};

namespace {

std::atomic<TemporaryEntry*> gTemporaries{nullptr};

// Set once by the control handler, before it walks the records: from then on
// no temporary is created, so none can appear in a record the walk has passed
// or in one linked after the walk began.
std::atomic<bool> gEnding{false};

// A count of the temporaries' names drawn, which sets apart the names of
// threads that start drawing at the same moment.
std::atomic<std::uint64_t> gNamesDrawn{0};

struct EntryLock {
    TemporaryEntry& entry;
    explicit EntryLock(TemporaryEntry& locked) : entry(locked) {
        ::AcquireSRWLockExclusive(&entry.lock);
    }
    ~EntryLock() { ::ReleaseSRWLockExclusive(&entry.lock); }
    EntryLock(const EntryLock&) = delete;
    EntryLock& operator=(const EntryLock&) = delete;
};

// A record for a new temporary: a free one, or a new one linked at the head.
// Null when none is free and no memory is left.
TemporaryEntry* claimEntry() {
    for (TemporaryEntry* entry = gTemporaries.load(); entry != nullptr; entry = entry->next) {
        bool expected = false;
        if (entry->claimed.compare_exchange_strong(expected, true)) {
            return entry;
        }
    }
    auto* entry = new (std::nothrow) TemporaryEntry;
    if (entry == nullptr) {
        return nullptr;
    }
    entry->claimed.store(true, std::memory_order_relaxed);
    entry->next = gTemporaries.load();
    while (!gTemporaries.compare_exchange_weak(entry->next, entry)) {
    }
    return entry;
}

// The record is free again: call once the temporary is renamed or removed.
void releaseEntry(OutputFile& file) {
    if (file.entry != nullptr) {
        file.entry->claimed.store(false, std::memory_order_release);
        file.entry = nullptr;
    }
}

// Ctrl-C, Ctrl-Break, a closed console window, a logoff or a shutdown: the
// temporaries are removed and the process ends at once, as the default handler
// would have ended it. A temporary is open with delete sharing, so it can be
// removed while another thread still writes it; it goes when the process's
// handles close. Ending without running exit code keeps clear of locks the
// stopped threads may hold.
BOOL WINAPI removeTemporaryAndEnd(DWORD /*event*/) {
    gEnding.store(true);
    removeActiveTemporaries();
    ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

// A new file beside the target, created exclusively: a leading dot and the
// ending ".grelvin-" and six characters, never ".e", so that no batch takes
// it for an output. Hidden and system outputs give their temporaries the same
// attributes. False with the system's error code set.
bool createTemporary(const std::wstring& target, DWORD attributes, OutputFile& file) {
    const std::size_t directory = directoryLength(target);
    std::wstring name = target.substr(directory);
    if (name.size() > kMaxNameInTemporary) {
        std::size_t cut = kMaxNameInTemporary;
        if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) {
            --cut;  // not between the two halves of a surrogate pair
        }
        name.resize(cut);
    }
    std::wstring path = target.substr(0, directory) + L"." + name + L".grelvin-000000";
    if (path.size() >= kMaxPathUnits) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const std::size_t suffix = path.size() - 6;
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    std::uint64_t state = static_cast<std::uint64_t>(counter.QuadPart) ^
                          (std::uint64_t{::GetCurrentProcessId()} << 32) ^ ::GetTickCount64() ^
                          (std::uint64_t{::GetCurrentThreadId()} << 16) ^
                          (gNamesDrawn.fetch_add(1, std::memory_order_relaxed) << 48);
    file.entry = claimEntry();
    if (file.entry == nullptr) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    DWORD error = ERROR_FILE_EXISTS;
    bool ending = false;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::uint64_t bits = nextNameBits(state);
        for (std::size_t i = 0; i < 6; ++i) {
            path[suffix + i] = kDigits[bits % 36];
            bits /= 36;
        }
        // The owner's name for it, made before anything exists to clean up.
        std::string utf8;
        if (!narrow(path, utf8, true)) {
            error = ::GetLastError();
            break;
        }
        TemporaryEntry& entry = *file.entry;
        const EntryLock lock(entry);
        if (gEnding.load()) {
            ending = true;
            break;
        }
        const HANDLE handle =
            sys(&WindowsCalls::createFile, path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                CREATE_NEW, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
        if (handle == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            break;
        }
        std::wmemcpy(entry.path, path.c_str(), path.size() + 1);
        entry.active = true;
        file.handle = fromHandle(handle);
        file.temporaryPath = std::move(utf8);
        return true;
    }
    releaseEntry(file);
    if (ending) {
        // The control handler is ending the process: wait for the end rather
        // than report a failure of our own.
        for (;;) {
            ::Sleep(INFINITE);
        }
    }
    ::SetLastError(error);
    return false;
}

}  // namespace

WindowsCalls& windowsCalls() {
    static WindowsCalls calls = realWindowsCalls();
    return calls;
}

const WindowsCalls& realWindowsCalls() {
    static const WindowsCalls calls = {
        nullptr,
        [](void*, const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition,
           DWORD attributes) {
            return ::CreateFileW(path, access, sharing, nullptr, disposition, attributes, nullptr);
        },
        [](void*, HANDLE handle) { return ::CloseHandle(handle); },
        [](void*, HANDLE handle, void* buffer, DWORD count, DWORD* got, OVERLAPPED* position) {
            return ::ReadFile(handle, buffer, count, got, position);
        },
        [](void*, HANDLE handle, const void* data, DWORD count, DWORD* written) {
            return ::WriteFile(handle, data, count, written, nullptr);
        },
        [](void*, HANDLE handle) { return ::FlushFileBuffers(handle); },
        [](void*, HANDLE handle) { return ::GetFileType(handle); },
        [](void*, HANDLE handle, LARGE_INTEGER* size) { return ::GetFileSizeEx(handle, size); },
        [](void*, HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
            return ::GetFileInformationByHandle(handle, information);
        },
        [](void*, const wchar_t* path) { return ::GetFileAttributesW(path); },
        [](void*, HANDLE handle, wchar_t* path, DWORD size, DWORD flags) {
            return ::GetFinalPathNameByHandleW(handle, path, size, flags);
        },
        [](void*, const wchar_t* from, const wchar_t* to, DWORD flags) {
            return ::MoveFileExW(from, to, flags);
        },
        [](void*, const wchar_t* path) { return ::DeleteFileW(path); },
        [](void*, DWORD milliseconds) { ::Sleep(milliseconds); },
    };
    return calls;
}

void removeActiveTemporaries() {
    for (TemporaryEntry* entry = gTemporaries.load(); entry != nullptr; entry = entry->next) {
        const EntryLock lock(*entry);
        if (entry->active) {
            sys(&WindowsCalls::deleteFile, entry->path);
        }
    }
}

long fileTooLargeCode() noexcept {
    return ERROR_FILE_TOO_LARGE;
}

long outOfMemoryCode() noexcept {
    return ERROR_NOT_ENOUGH_MEMORY;
}

void initPlatform() {
    // A path on a drive without a medium then fails the open with its error
    // code instead of waiting for someone to close a message box.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // A caller that made the process ignore Ctrl-C (a new process group) still
    // has it ignored: Windows then calls no handler for it.
    ::SetConsoleCtrlHandler(removeTemporaryAndEnd, TRUE);
}

bool utf8Arguments(int argc, wchar_t** argv, Utf8Arguments& command) noexcept {
    try {
        for (int i = 1; i < argc; ++i) {
            static_cast<void>(narrow(argv[i], command.arguments.emplace_back(), false));
        }
        for (const std::string& argument : command.arguments) {
            command.pointers.push_back(argument.c_str());
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string pathForText(std::string_view utf8Path) {
    // The bytes of the ANSI code page when it holds every character of the
    // path, as the narrow command line would have given them; UTF-8 for a path
    // that it cannot show, rather than a look-alike or a question mark.
    std::string text(utf8Path);
    if (utf8Path.empty() || ::GetACP() == CP_UTF8) {
        return text;
    }
    std::wstring wide;
    if (!widen(utf8Path, wide) || wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return text;
    }
    const int size = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                             nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        return text;
    }
    std::string ansi(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length,
                              nullptr, &usedDefault) != length ||
        usedDefault) {
        return text;
    }
    return ansi;
}

bool openInputFile(const char* path, InputFile& file, long& errorCode) {
    std::wstring wide;
    if (!widen(path, wide)) {
        errorCode = static_cast<long>(::GetLastError());
        return false;
    }
    // Shared for reading only: while the input is open, no one (this process
    // included) can open the same file for writing, under any of its names.
    const HANDLE handle = sys(&WindowsCalls::createFile, wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        errorCode = static_cast<long>(::GetLastError());
        return false;
    }
    const bool isDisk = sys(&WindowsCalls::getFileType, handle) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (isDisk && !sys(&WindowsCalls::getFileSize, handle, &size)) {
        errorCode = static_cast<long>(::GetLastError());
        sys(&WindowsCalls::closeHandle, handle);
        return false;
    }
    closeInputFile(file);
    file.handle = fromHandle(handle);
    file.isRegular = isDisk;
    file.size = isDisk && size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    return true;
}

bool openRegularInputFile(const char* path, InputFile& file, long& errorCode) {
    // Opening a pipe or a device does not wait on Windows: the type is
    // looked at once open.
    InputFile opened;
    if (!openInputFile(path, opened, errorCode)) {
        return false;
    }
    if (!opened.isRegular) {
        errorCode = ERROR_INVALID_PARAMETER;
        return false;
    }
    file = std::move(opened);
    return true;
}

bool isRegularFile(const char* path) {
    std::wstring wide;
    if (!widen(path, wide)) {
        return false;
    }
    const DWORD attributes = sys(&WindowsCalls::getFileAttributes, wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool listDirectory(const char* path, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern;
    if (!widen(path, pattern)) {
        return false;
    }
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." entry: an empty one finds nothing.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // Closed however the listing ends, a failed allocation included.
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(search, ::FindClose);
    std::string name;
    for (;;) {
        const std::wstring_view wideName(entry.cFileName);
        if (wideName != L"." && wideName != L".." && narrow(wideName, name, true)) {
            names.push_back(name);
        }
        if (!::FindNextFileW(search, &entry)) {
            break;
        }
    }
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        names.clear();
        return false;
    }
    return true;
}

bool readInputFile(InputFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t& delivered) {
    const HANDLE handle = toHandle(file.handle);
    auto* next = static_cast<char*>(buffer);
    delivered = 0;
    // A read may deliver fewer bytes than asked for before the end; only a
    // read that delivers nothing, or says it reached the end, is the end.
    while (delivered < count) {
        const auto request = static_cast<DWORD>(std::min(count - delivered, kMaxTransfer));
        DWORD got = 0;
        BOOL read = FALSE;
        if (file.isRegular) {
            if (offset > static_cast<std::uint64_t>(LLONG_MAX) - delivered) {
                return true;  // beyond any file's end
            }
            const std::uint64_t at = offset + delivered;
            OVERLAPPED position{};
            position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFU);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            read = sys(&WindowsCalls::readFile, handle, next + delivered, request, &got, &position);
        } else {
            read = sys(&WindowsCalls::readFile, handle, next + delivered, request, &got, nullptr);
        }
        if (!read) {
            // The end of a file read at an offset past it, or a pipe whose
            // writer closed it; anything else is an error.
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF || (!file.isRegular && error == ERROR_BROKEN_PIPE)) {
                return true;
            }
            file.readError = static_cast<long>(error);
            return false;
        }
        if (got == 0) {
            return true;
        }
        delivered += got;
    }
    return true;
}

void closeInputFile(InputFile& file) {
    if (isOpen(file.handle)) {
        sys(&WindowsCalls::closeHandle, toHandle(file.handle));
    }
    file.handle = -1;
}

namespace {

// The first failure of an output is the one that tells why it failed.
void noteFailure(OutputFile& file, FileStep step, DWORD error) {
    if (file.failure.step == FileStep::none) {
        file.failure = {step, static_cast<long>(error)};
    }
}

// openOutputFile, which on failure leaves the cause as the last error, or in
// file.failure when it is the temporary's creation.
bool prepareOutputFile(const char* path, const InputFile& input, OutputFile& file) {
    discardOutputFile(file);
    file = OutputFile();
    if (path == nullptr || *path == '\0') {
        ::SetLastError(ERROR_PATH_NOT_FOUND);  // names no file
        return false;
    }
    std::wstring wide;
    if (!widen(path, wide)) {
        return false;
    }
    // An existing output is opened for writing, though never written through
    // this handle: a file this user may not write, a read-only file (which
    // Windows would not let a rename replace either), a folder, and a file
    // open elsewhere without write sharing are refused as before, and so is
    // the input under any other name (a letter case, a relative or absolute
    // form, a hard or symbolic link), which is open shared for reading only.
    // Its identity is compared with the input's all the same. Nothing is
    // created before these checks.
    const HANDLE existing = sys(&WindowsCalls::createFile, wide.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    std::wstring target;
    DWORD attributes = 0;
    if (existing == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
            return false;
        }
        target = std::move(wide);
    } else {
        // NUL, CON, a serial port or a pipe: written as it is.
        if (sys(&WindowsCalls::getFileType, existing) != FILE_TYPE_DISK) {
            file.handle = fromHandle(existing);
            file.inPlace = true;
            file.targetPath = path;
            return true;
        }
        const HandleOwner owner{existing};
        BY_HANDLE_FILE_INFORMATION outputIdentity{};
        BY_HANDLE_FILE_INFORMATION inputIdentity{};
        if (!fileIdentity(existing, outputIdentity)) {
            return false;
        }
        if ((outputIdentity.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            ::SetLastError(ERROR_ACCESS_DENIED);  // what opening it for writing says
            return false;
        }
        if (fileIdentity(toHandle(input.handle), inputIdentity) &&
            sameFile(outputIdentity, inputIdentity)) {
            ::SetLastError(ERROR_SUCCESS);  // the input itself: a refusal of ours
            return false;
        }
        if (!resolveLink(wide, existing, target)) {
            return false;
        }
        // More than one hard link: this name gets the new model, the other
        // names keep the old one, as with any file replaced by renaming.
        attributes = outputIdentity.dwFileAttributes & kKeptAttributes;
        file.keepsOwner = true;
        file.mode = attributes;
    }
    if (!narrow(target, file.targetPath, true)) {
        return false;
    }
    if (!createTemporary(target, attributes, file)) {
        noteFailure(file, FileStep::createTemporary, ::GetLastError());
        return false;
    }
    return true;
}

}  // namespace

bool openOutputFile(const char* path, const InputFile& input, OutputFile& file) {
    if (prepareOutputFile(path, input, file)) {
        return true;
    }
    noteFailure(file, FileStep::openOutput, ::GetLastError());
    return false;
}

bool writeOutputFile(OutputFile& file, const char* data, std::size_t size) {
    if (!isOpen(file.handle)) {
        noteFailure(file, FileStep::write, ERROR_INVALID_HANDLE);
        return false;
    }
    if (!writeAll(toHandle(file.handle), data, size)) {
        noteFailure(file, FileStep::write, ::GetLastError());
        return false;
    }
    return true;
}

bool commitOutputFile(OutputFile& file) {
    if (!isOpen(file.handle)) {
        noteFailure(file, FileStep::close, ERROR_INVALID_HANDLE);
        return false;
    }
    const HANDLE handle = toHandle(file.handle);
    file.handle = -1;
    if (file.inPlace) {
        if (!sys(&WindowsCalls::closeHandle, handle)) {
            noteFailure(file, FileStep::close, ::GetLastError());
            return false;
        }
        return true;
    }
    bool complete = !kFlushBeforeReplace || sys(&WindowsCalls::flushFileBuffers, handle) != 0;
    if (!complete) {
        noteFailure(file, FileStep::flush, ::GetLastError());
    }
    if (!sys(&WindowsCalls::closeHandle, handle)) {
        noteFailure(file, FileStep::close, ::GetLastError());
        complete = false;
    }
    std::wstring to;
    if (complete) {
        complete = file.entry != nullptr && widen(file.targetPath, to);
        if (!complete) {
            noteFailure(file, FileStep::rename, ::GetLastError());
        }
    }
    // A rename within one folder, which replaces the old file whole; write
    // through, so that it is on the disk when the call returns. A scanner or
    // an indexer that has just opened the old file without delete sharing
    // holds the rename off for a moment: it is tried again a few times.
    for (int attempt = 0; complete && attempt < kReplaceAttempts; ++attempt) {
        if (attempt != 0) {
            sys(&WindowsCalls::sleep, kReplacePauseMilliseconds);
        }
        DWORD error = ERROR_SUCCESS;
        {
            TemporaryEntry& entry = *file.entry;
            const EntryLock lock(entry);
            if (sys(&WindowsCalls::moveFile, entry.path, to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                entry.active = false;
                error = ERROR_SUCCESS;
            } else {
                error = ::GetLastError();
            }
        }
        if (error == ERROR_SUCCESS) {
            releaseEntry(file);
            file.temporaryPath.clear();
            return true;
        }
        complete = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!complete || attempt + 1 == kReplaceAttempts) {
            noteFailure(file, FileStep::rename, error);
        }
    }
    discardOutputFile(file);
    return false;
}

void discardOutputFile(OutputFile& file) {
    if (isOpen(file.handle)) {
        sys(&WindowsCalls::closeHandle, toHandle(file.handle));
    }
    file.handle = -1;
    // No allocation here: this runs in destructors, also after memory ran
    // out. The record holds the temporary's wide path.
    if (file.entry != nullptr) {
        {
            TemporaryEntry& entry = *file.entry;
            const EntryLock lock(entry);
            if (entry.active) {
                sys(&WindowsCalls::deleteFile, entry.path);
                entry.active = false;
            }
        }
        releaseEntry(file);
    }
    file.temporaryPath.clear();
}

void writeConsole(std::string_view text) {
    // The bytes as given: each message ends in a bare line feed, as on every
    // platform, with no text-mode translation.
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return;
    }
    static_cast<void>(writeAll(handle, text.data(), text.size()));
}

}  // namespace grelvin
