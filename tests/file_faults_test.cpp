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
#include <filesystem>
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
};

Faults& faultsOf(void* context) {
    return *static_cast<Faults*>(context);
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
        calls.rename = [](void* context, const char* from, const char* to) {
            Faults& f = faultsOf(context);
            return failsNow(f, Call::rename) ? fail<int>(f) : ::rename(from, to);
        };
        // The temporary is the one file the layer creates.
        calls.open = [](void* context, const char* path, int flags, mode_t mode) {
            Faults& f = faultsOf(context);
            if ((flags & O_CREAT) == 0) {
                return ::open(path, flags, mode);
            }
            if (failsNow(f, Call::createTemporary)) {
                return fail<int>(f);
            }
            f.temporaryFd = ::open(path, flags, mode);
            f.temporaryPath = path;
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
