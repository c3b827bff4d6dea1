#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace grelvin {

// The system calls of the POSIX file layer, called through this table so that
// tests can make any of them fail, deliver short counts or be interrupted in
// process. The table holds the real calls unless a test replaces an entry.
struct PosixCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* data, std::size_t count);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
    int (*mkostemp)(char* pathTemplate, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The table in use; the real calls by default.
PosixCalls& posixCalls();

// The real calls, for a test to start from and restore.
const PosixCalls& realPosixCalls();

}  // namespace grelvin
