#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace grelvin {

// The system calls of the Windows file layer, called through this table so
// that tests can make any of them fail or deliver short counts in process, as
// PosixCalls does for the POSIX layer. Every entry gets `context` first: the
// real calls ignore it, a test's replacement finds its own state there. A
// replacement that fails sets the error code with SetLastError, as the real
// call would. The table holds the real calls unless a test replaces it.
struct WindowsCalls {
    using OpenCall = HANDLE(void* context, const wchar_t* path, DWORD access, DWORD sharing,
                            DWORD disposition, DWORD attributes);
    using ReadCall = BOOL(void* context, HANDLE handle, void* buffer, DWORD count, DWORD* got,
                          OVERLAPPED* position);
    using WriteCall = BOOL(void* context, HANDLE handle, const void* data, DWORD count,
                           DWORD* written);
    using InformationCall = BOOL(void* context, HANDLE handle,
                                 BY_HANDLE_FILE_INFORMATION* information);
    using FinalPathCall = DWORD(void* context, HANDLE handle, wchar_t* path, DWORD size,
                                DWORD flags);
    using MoveCall = BOOL(void* context, const wchar_t* from, const wchar_t* to, DWORD flags);

    void* context = nullptr;
    OpenCall* createFile;
    BOOL (*closeHandle)(void* context, HANDLE handle);
    ReadCall* readFile;
    WriteCall* writeFile;
    BOOL (*flushFileBuffers)(void* context, HANDLE handle);
    DWORD (*getFileType)(void* context, HANDLE handle);
    BOOL (*getFileSize)(void* context, HANDLE handle, LARGE_INTEGER* size);
    InformationCall* getFileInformation;
    DWORD (*getFileAttributes)(void* context, const wchar_t* path);
    FinalPathCall* getFinalPathName;
    MoveCall* moveFile;
    BOOL (*deleteFile)(void* context, const wchar_t* path);
    // The pause between two attempts of the rename over an existing output.
    void (*sleep)(void* context, DWORD milliseconds);
};

// The table in use; the real calls by default.
WindowsCalls& windowsCalls();

// The real calls, for a test to start from and to restore.
const WindowsCalls& realWindowsCalls();

// What the console's control handler does before the process ends: removes
// every temporary that exists at this moment, whichever thread writes it,
// waiting for a creation, rename or removal in progress. Reached by tests,
// which cannot let the handler end their process.
void removeActiveTemporaries();

}  // namespace grelvin

#endif
