/*
 * Exercises the platform file layer in a scratch folder holding ordinary files, a subfolder, a
 * FIFO and symlinks. listDirectory must give every raw entry name except the dot entries. It
 * replaces what the output vector held, and leaves the vector empty when the path cannot be
 * listed. Only regular files, reached directly or through a symlink, pass isRegularFile and
 * openRegularInputFile. A refused open leaves a nonzero error code and a handle of -1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;
namespace fs = std::filesystem;

TEST(DirectoryListing, ListsEveryEntryButDotAndDotDot) {
    ScratchDirectory scratch;
    const std::string dir = scratch.path.string();
    // Names differing only in letter case, a hidden name, a dangling link, a FIFO and a name of
    // raw bytes all count as entries: the listing neither folds case nor skips any kind.
    std::vector<std::string> expected = {
        "a.bmp", "A.BMP", "sub", ".hidden", "pipe", "link", "\xFF\x01 odd bytes"};
    for (const char* name : {"a.bmp", "A.BMP", ".hidden", "\xFF\x01 odd bytes"}) {
        ASSERT_TRUE(writeFile(scratch.path / name, "x"));
    }
    fs::create_directory(scratch.path / "sub");
    ASSERT_TRUE(writeFile(scratch.path / "sub" / "inner.bmp", "x"));
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    fs::create_symlink("nowhere", scratch.path / "link");

    // Seeded with a stale entry so that the equality below proves the listing replaces the vector
    // rather than appending to it.
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(listDirectory(dir.c_str(), names));
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    ASSERT_TRUE(listDirectory((dir + "/sub").c_str(), names));
    // Only the subfolder's entry, although names still held the previous listing.
    EXPECT_EQ(names, std::vector<std::string>{"inner.bmp"});

    for (const std::string& notListable : {dir + "/missing", dir + "/a.bmp", dir + "/pipe"}) {
        names = {"stale"};
        EXPECT_FALSE(listDirectory(notListable.c_str(), names)) << notListable;
        // A failed listing still empties the vector.
        EXPECT_TRUE(names.empty());
    }
}

TEST(DirectoryListing, OnlyRegularFilesOpenAsRegularInputs) {
    ScratchDirectory scratch;
    const std::string dir = scratch.path.string();
    ASSERT_TRUE(writeFile(scratch.path / "file", "twelve bytes"));
    // The link to file must pass as regular; the dangling one below must not.
    fs::create_symlink("file", scratch.path / "link");
    fs::create_symlink("nowhere", scratch.path / "dangling");
    fs::create_directory(scratch.path / "dir");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);

    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(isRegularFile(path.c_str()));
        InputFile file;
        long errorCode = 0;
        ASSERT_TRUE(openRegularInputFile(path.c_str(), file, errorCode));
        EXPECT_TRUE(file.isRegular);
        EXPECT_EQ(file.size, 12U);
        char buffer[16] = {};
        std::size_t delivered = 0;
        ASSERT_TRUE(readInputFile(file, 0, buffer, sizeof buffer, delivered));
        EXPECT_EQ(std::string(buffer, delivered), "twelve bytes");
    }
    // A pipe with no writer is refused at once instead of waiting for one.
    for (const std::string& path : {dir + "/dangling", dir + "/dir", dir + "/pipe",
                                    dir + "/missing", std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(isRegularFile(path.c_str()));
        InputFile file;
        long errorCode = 0;
        EXPECT_FALSE(openRegularInputFile(path.c_str(), file, errorCode));
        EXPECT_NE(errorCode, 0);
        EXPECT_EQ(file.handle, -1);
    }
}

}  // namespace
}  // namespace grelvin
