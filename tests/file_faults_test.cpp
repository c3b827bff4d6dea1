// Every system call of the file layer failing in process, in the manner of
// a mocked POSIX layer: interrupted and short transfers must change nothing;
// a failed read, write, flush, close or rename must fail the conversion, keep
// an existing output byte for byte and leave no temporary behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "conversion/convert_model.h"
#include "platform/system_calls.h"
#include "support/conversion_checks.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;
using testing::directoryListing;

enum class Call {
    none,
    read,
    pread,
    write,
    startWriteback,
    fdatasync,
    closeOutput,
    rename,
    createTemporary
};

// What goes wrong, and the state the faulty calls keep.
struct Faults {
    Call failing = Call::none;
    long succeedFirst = 0;  // calls of the failing kind that succeed before it fails
    int error = EIO;
    bool returnZero = false;     // the failing call returns 0 instead of an error
    bool interruptOnce = false;  // every read and write is first interrupted once
    std::size_t maxTransfer = std::numeric_limits<std::size_t>::max();
    long seen = 0;
    int temporaryFd = -1;
    std::string temporaryPath{};  // the temporary output, once one was made
    bool interrupted = false;
    // Names longer than this are refused, as a file system with short names does.
    std::size_t longestName = std::numeric_limits<std::size_t>::max();
    // Done just before write number `actAtWrite` (from 1), as another process
    // could do at that moment.
    std::function<void()> action{};
    long actAtWrite = 0;
    long writes = 0;
};

Faults& faultsOf(void* context) {
    return *static_cast<Faults*>(context);
}

// Where the open directory `directory` is now.
fs::path pathOf(int directory) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(directory));
}

// True when this call of kind `call` is to fail.
bool failsNow(Faults& faults, Call call) {
    return faults.failing == call && faults.seen++ >= faults.succeedFirst;
}

bool interruptsNow(Faults& faults) {
    if (!faults.interruptOnce) {
        return false;
    }
    faults.interrupted = !faults.interrupted;
    return faults.interrupted;
}

template <typename Result>
Result fail(Faults& faults) {
    if (faults.returnZero) {
        return 0;
    }
    errno = faults.error;
    return -1;
}

// A read or write of kind `call`: interrupted once when every call is, failed
// when its turn has come, or else made by `real` with at most maxTransfer of
// the `count` bytes.
template <typename RealTransfer>
ssize_t transfer(void* context, Call call, std::size_t count, RealTransfer real) {
    Faults& f = faultsOf(context);
    if (interruptsNow(f)) {
        errno = EINTR;
        return -1;
    }
    if (failsNow(f, call)) {
        return fail<ssize_t>(f);
    }
    return real(std::min(count, f.maxTransfer));
}

// Installs the faulty calls for the lifetime of the object.
struct FaultyCalls {
    explicit FaultyCalls(Faults& faults) {
        PosixCalls calls = realPosixCalls();
        calls.context = &faults;
        calls.read = [](void* context, int fd, void* buffer, std::size_t count) {
            return transfer(context, Call::read, count,
                            [=](std::size_t most) { return ::read(fd, buffer, most); });
        };
        calls.pread = [](void* context, int fd, void* buffer, std::size_t count, off_t offset) {
            return transfer(context, Call::pread, count,
                            [=](std::size_t most) { return ::pread(fd, buffer, most, offset); });
        };
        calls.write = [](void* context, int fd, const void* data, std::size_t count) {
            Faults& f = faultsOf(context);
            if (f.action && ++f.writes == f.actAtWrite) {
                f.action();
            }
            return transfer(context, Call::write, count,
                            [=](std::size_t most) { return ::write(fd, data, most); });
        };
        calls.startWriteback = [](void* context, int fd, off_t offset, off_t length) {
            Faults& f = faultsOf(context);
            return failsNow(f, Call::startWriteback)
                       ? fail<int>(f)
                       : realPosixCalls().startWriteback(nullptr, fd, offset, length);
        };
        calls.fdatasync = [](void* context, int fd) {
            Faults& f = faultsOf(context);
            return failsNow(f, Call::fdatasync) ? fail<int>(f) : ::fdatasync(fd);
        };
        calls.close = [](void* context, int fd) {
            Faults& f = faultsOf(context);
            const int result = ::close(fd);
            return fd == f.temporaryFd && failsNow(f, Call::closeOutput) ? fail<int>(f) : result;
        };
        calls.renameat = [](void* context, int fromDirectory, const char* from, int toDirectory,
                            const char* to) {
            Faults& f = faultsOf(context);
            return failsNow(f, Call::rename) ? fail<int>(f)
                                             : ::renameat(fromDirectory, from, toDirectory, to);
        };
        // The temporary is the one file the layer creates.
        calls.openat = [](void* context, int directory, const char* name, int flags, mode_t mode) {
            Faults& f = faultsOf(context);
            if (failsNow(f, Call::createTemporary)) {
                return fail<int>(f);
            }
            if (std::strlen(name) > f.longestName) {
                errno = ENAMETOOLONG;
                return -1;
            }
            f.temporaryFd = ::openat(directory, name, flags, mode);
            f.temporaryPath = (pathOf(directory) / name).string();
            return f.temporaryFd;
        };
        posixCalls() = calls;
    }
    ~FaultyCalls() { posixCalls() = realPosixCalls(); }
    FaultyCalls(const FaultyCalls&) = delete;
    FaultyCalls& operator=(const FaultyCalls&) = delete;
};

class FileFaults : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch;
    std::string inputPath = (scratch.path / "model.bin").string();
    std::string outputPath = (scratch.path / "model.e").string();
    // Large enough for several input windows and output blocks.
    testing::Bytes model = testing::generateModel(testing::randomModelShape(900000, 11), 11);
    std::string newText;

    void SetUp() override {
        testing::writeFile(inputPath, model);
        newText = testing::convertToText(model, inputPath);
    }
};

TEST_F(FileFaults, InterruptedAndShortTransfersConvertAsUsual) {
    struct Case {
        const char* name;
        Faults faults;
    };
    const Case cases[] = {
        {"every read and write interrupted once", {.interruptOnce = true}},
        {"transfers of at most 4093 bytes", {.maxTransfer = 4093}},
        {"both", {.interruptOnce = true, .maxTransfer = 65537}},
        // Starting the writeback early is a hint: refused, the flush does it.
        {"every early writeback refused", {.failing = Call::startWriteback, .error = ENOSYS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(outputPath, "old");
        Faults faults = c.faults;
        ConversionResult result;
        {
            const FaultyCalls installed(faults);
            result = convertModelFile(inputPath.c_str(), outputPath.c_str(), inputPath);
        }
        EXPECT_EQ(result.status, ConversionStatus::converted);
        EXPECT_TRUE(testing::readFile(outputPath) == newText);
        EXPECT_EQ(directoryListing(scratch.path),
                  (std::vector<std::string>{"model.bin", "model.e"}));
        if (faults.failing != Call::none) {
            EXPECT_GT(faults.seen, 0) << "the fault was never reached";
        }
    }
}

TEST_F(FileFaults, AFailedCallFailsTheRunAndKeepsTheOldOutput) {
    struct Case {
        const char* name;
        Faults faults;
        ConversionStatus status;
        bool throughLink = false;  // the output path is a symbolic link to elsewhere/target.e
    };
    const Case cases[] = {
        {"EIO on the first read", {.failing = Call::pread}, ConversionStatus::readFailed},
        {"EIO on a later read",
         {.failing = Call::pread, .succeedFirst = 2},
         ConversionStatus::readFailed},
        {"ENOSPC on a write",
         {.failing = Call::write, .succeedFirst = 3, .error = ENOSPC},
         ConversionStatus::writeFailed},
        {"a write that writes nothing",
         {.failing = Call::write, .succeedFirst = 1, .returnZero = true},
         ConversionStatus::writeFailed},
        {"a failed flush to disk", {.failing = Call::fdatasync}, ConversionStatus::writeFailed},
        {"a failed close", {.failing = Call::closeOutput}, ConversionStatus::writeFailed},
        {"a failed close through a link to the output",
         {.failing = Call::closeOutput},
         ConversionStatus::writeFailed,
         true},
        {"a failed rename",
         {.failing = Call::rename, .error = EXDEV},
         ConversionStatus::writeFailed},
        {"no temporary can be created",
         {.failing = Call::createTemporary, .error = EACCES},
         ConversionStatus::cannotOpenOutput},
        // Another name is tried while the name is taken, but not forever.
        {"every temporary name taken",
         {.failing = Call::createTemporary, .error = EEXIST},
         ConversionStatus::cannotOpenOutput},
    };
    const std::string old = "the old model, which must survive\n";
    const fs::path elsewhere = scratch.path / "elsewhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throughLink) {
            fs::remove(outputPath);
            fs::create_directory(elsewhere);
            fs::create_symlink("elsewhere/target.e", outputPath);
        }
        testing::writeFile(outputPath, old);  // through a link, into the file it names
        Faults faults = c.faults;
        ConversionResult result;
        {
            const FaultyCalls installed(faults);
            result = convertModelFile(inputPath.c_str(), outputPath.c_str(), inputPath);
        }
        EXPECT_EQ(result.status, c.status);
        EXPECT_GT(faults.seen, faults.succeedFirst) << "the fault was never reached";
        EXPECT_EQ(testing::readFile(outputPath), old);
        EXPECT_TRUE(testing::readFile(inputPath) ==
                    std::string(model.data.begin(), model.data.end()));
        if (c.throughLink) {
            // The link stays a link, the file it names keeps its bytes, and
            // the temporary made beside that file is gone.
            EXPECT_TRUE(fs::equivalent(fs::path(faults.temporaryPath).parent_path(), elsewhere));
            EXPECT_TRUE(fs::is_symlink(outputPath));
            EXPECT_EQ(testing::readFile(elsewhere / "target.e"), old);
            EXPECT_EQ(directoryListing(scratch.path),
                      (std::vector<std::string>{"elsewhere", "model.bin", "model.e"}));
            EXPECT_EQ(directoryListing(elsewhere), std::vector<std::string>{"target.e"});
            fs::remove(outputPath);
            fs::remove_all(elsewhere);
        } else {
            EXPECT_EQ(directoryListing(scratch.path),
                      (std::vector<std::string>{"model.bin", "model.e"}));
        }
    }
}

// Every file under `root` whose name marks it as a temporary output.
std::vector<std::string> temporariesUnder(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().find(".grelvin-") != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// The output's directory moved away by another process while the model is
// written, or its path made to lead elsewhere: the temporary stays in the
// directory it was made in, so the model replaces the output there when the
// run succeeds, and a run that fails removes it there. No temporary is left
// anywhere either way.
TEST_F(FileFaults, TheTemporaryStaysWithItsDirectoryWhenTheDirectoryMoves) {
    const fs::path directory = scratch.path / "vd";
    const fs::path moved = scratch.path / "vd2";
    const fs::path other = scratch.path / "other";
    const std::string output = (directory / "model.e").string();
    const auto renameDirectory = [&] { fs::rename(directory, moved); };
    const auto swapForLink = [&] {
        fs::rename(directory, moved);
        fs::create_directory(other);
        fs::create_directory_symlink("other", directory);
    };
    struct Case {
        const char* name;
        std::function<void()> move;
        bool writeFails;
    };
    const Case cases[] = {
        {"directory renamed", renameDirectory, false},
        {"directory renamed, then a write fails", renameDirectory, true},
        {"directory swapped for a link to another", swapForLink, false},
        {"directory swapped for a link, then a write fails", swapForLink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(directory);
        testing::writeFile(output, "old");
        Faults faults{.action = c.move, .actAtWrite = 2};
        if (c.writeFails) {
            faults.failing = Call::write;
            faults.succeedFirst = 3;
            faults.error = ENOSPC;
        }
        ConversionResult result;
        {
            const FaultyCalls installed(faults);
            result = convertModelFile(inputPath.c_str(), output.c_str(), inputPath);
        }
        ASSERT_GE(faults.writes, 2) << "the directory was never moved";
        EXPECT_EQ(result.status,
                  c.writeFails ? ConversionStatus::writeFailed : ConversionStatus::converted);
        EXPECT_TRUE(testing::readFile(moved / "model.e") == (c.writeFails ? "old" : newText));
        EXPECT_EQ(directoryListing(moved), std::vector<std::string>{"model.e"});
        if (fs::exists(other)) {
            EXPECT_TRUE(fs::is_empty(other));
        }
        EXPECT_EQ(temporariesUnder(scratch.path), std::vector<std::string>{});
        fs::remove(directory);
        fs::remove_all(moved);
        fs::remove_all(other);
    }
}

// A file system whose names are shorter than the usual 255 bytes refuses a
// temporary's name that keeps the output's whole name: a shorter one is made,
// cut where no UTF-8 character is split, and the model converts.
TEST_F(FileFaults, AFileSystemWithShortNamesGetsAShorterTemporaryName) {
    std::string accented = "a";  // so that halving the name cuts a character
    for (int count = 0; count < 69; ++count) {
        accented += "\xC3\xA9";  // U+00E9, two bytes
    }
    for (const std::string& name : {std::string(138, 'n') + ".e", accented + ".e"}) {
        SCOPED_TRACE(name.size());
        const fs::path output = scratch.path / name;
        Faults faults{.longestName = 143};
        ConversionResult result;
        {
            const FaultyCalls installed(faults);
            result = convertModelFile(inputPath.c_str(), output.c_str(), inputPath);
        }
        EXPECT_EQ(result.status, ConversionStatus::converted);
        EXPECT_TRUE(testing::readFile(output) == newText);
        std::vector<std::string> expected{"model.bin", name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(directoryListing(scratch.path), expected);
        // ".PART.grelvin-XXXXXX": PART begins the output's name and ends
        // before a byte that begins a character.
        const std::string temporary = fs::path(faults.temporaryPath).filename().string();
        ASSERT_LE(temporary.size(), 143U);
        ASSERT_GE(temporary.size(), 16U);
        const std::string part = temporary.substr(1, temporary.size() - 16);
        EXPECT_EQ(name.compare(0, part.size(), part), 0);
        EXPECT_NE(static_cast<unsigned char>(name[part.size()]) & 0xC0U, 0x80U);
        fs::remove(output);
    }
}

// A pipe is read with read(2), not at offsets: the same faults there.
TEST_F(FileFaults, AStreamThatFailsToReadFailsTheRun) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string streamPath = "/dev/fd/" + std::to_string(pipeEnds[0]);
    // Small enough to fit the pipe's buffer, so no writer thread is needed.
    const testing::Bytes small = testing::generateModel(testing::randomModelShape(20000, 5), 5);
    ASSERT_EQ(::write(pipeEnds[1], small.data.data(), small.data.size()),
              static_cast<ssize_t>(small.data.size()));
    ::close(pipeEnds[1]);
    testing::writeFile(outputPath, "old");
    Faults faults{.failing = Call::read, .succeedFirst = 1};
    ConversionResult result;
    {
        const FaultyCalls installed(faults);
        result = convertModelFile(streamPath.c_str(), outputPath.c_str(), streamPath);
    }
    ::close(pipeEnds[0]);
    EXPECT_EQ(result.status, ConversionStatus::readFailed);
    EXPECT_EQ(testing::readFile(outputPath), "old");
    EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"model.bin", "model.e"}));
}

}  // namespace
}  // namespace grelvin
