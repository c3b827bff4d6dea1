#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace grelvin {

// The system calls of the POSIX file layer, called through this table so that
// tests can make any of them fail, deliver short counts or be interrupted in
// process. Every entry gets `context` first: the real calls ignore it, a
// test's replacement finds its own state there. The table holds the real
// calls unless a test replaces it.
struct PosixCalls {
    void* context = nullptr;
    int (*open)(void* context, const char* path, int flags, mode_t mode);
    int (*close)(void* context, int fd);
    ssize_t (*read)(void* context, int fd, void* buffer, std::size_t count);
    ssize_t (*pread)(void* context, int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*write)(void* context, int fd, const void* data, std::size_t count);
    int (*fstat)(void* context, int fd, struct stat* status);
    int (*stat)(void* context, const char* path, struct stat* status);
    int (*lstat)(void* context, const char* path, struct stat* status);
    ssize_t (*readlink)(void* context, const char* path, char* buffer, std::size_t size);
    int (*fchmod)(void* context, int fd, mode_t mode);
    int (*fchown)(void* context, int fd, uid_t owner, gid_t group);
    int (*fdatasync)(void* context, int fd);
    // Asks the kernel to start writing a range of the file to the disk
    // without waiting for it; a hint whose failure changes nothing.
    int (*startWriteback)(void* context, int fd, off_t offset, off_t length);
    // The temporary output is created, renamed and removed relative to its
    // directory's open descriptor.
    int (*openat)(void* context, int directory, const char* name, int flags, mode_t mode);
    int (*renameat)(void* context, int fromDirectory, const char* from, int toDirectory,
                    const char* to);
    int (*unlinkat)(void* context, int directory, const char* name, int flags);
};

// The table in use; the real calls by default.
PosixCalls& posixCalls();

// The real calls, for a test to start from and to restore.
const PosixCalls& realPosixCalls();

}  // namespace grelvin
