// The Windows file layer in process, run under Wine: each of its system calls
// made to fail (or to deliver short counts) through the WindowsCalls table,
// and many threads converting at once. After every failure the output holds
// what it held before, or does not exist, and no temporary is left; the
// rename over an existing output is retried as far as designed and no
// further; and the temporaries of all threads are known to the console's
// control handler.
#include <grelvin/grelvin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/windows_calls.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The path as the library takes it: UTF-8.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool appendTo(void* context, const char* data, std::size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// A folder of its own under the system's temporary folder, removed with all
// it holds.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        static std::atomic<int> made{0};
        path = fs::temp_directory_path() /
               ("grelvin-windows-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(made.fetch_add(1)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The calls that a case makes fail or lie.
enum class Call {
    none,
    createTemporary,  // CreateFileW with CREATE_NEW
    openOutput,       // CreateFileW of an existing output
    outputIdentity,   // GetFileInformationByHandle
    read,
    shortRead,  // delivers at most 1,000 bytes, succeeding
    write,
    stalledWrite,  // succeeds having written nothing
    shortWrite,    // writes at most 1,000 bytes, succeeding
    flush,
    closeTemporary,
    move,
};

// A replacement for the real calls: the calls numbered `from` to `through`
// of the kind `failing` fail with `error` (or lie as the kind says); every
// call is counted and the temporaries' names are recorded.
struct Injection {
    Call failing = Call::none;
    int from = 1;
    int through = INT_MAX;
    DWORD error = ERROR_SUCCESS;

    std::mutex lock;
    int seen = 0;  // calls of the failing kind
    int moves = 0;
    int pauses = 0;
    std::vector<std::wstring> temporaries;  // every name CREATE_NEW was asked for
    HANDLE temporaryHandle = INVALID_HANDLE_VALUE;

    // Whether this call of `kind` is one to fail; counts it.
    bool hits(Call kind) {
        if (kind != failing) {
            return false;
        }
        const std::lock_guard<std::mutex> held(lock);
        ++seen;
        return seen >= from && seen <= through;
    }

    static Injection& of(void* context) { return *static_cast<Injection*>(context); }
    static const WindowsCalls& real() { return realWindowsCalls(); }

    static HANDLE createFile(void* context, const wchar_t* path, DWORD access, DWORD sharing,
                             DWORD disposition, DWORD attributes) {
        Injection& self = of(context);
        const bool temporary = disposition == CREATE_NEW;
        if (temporary) {
            const std::lock_guard<std::mutex> held(self.lock);
            self.temporaries.emplace_back(path);
        }
        const bool existingOutput = disposition == OPEN_EXISTING && (access & GENERIC_WRITE) != 0;
        if ((temporary && self.hits(Call::createTemporary)) ||
            (existingOutput && self.hits(Call::openOutput))) {
            ::SetLastError(self.error);
            return INVALID_HANDLE_VALUE;
        }
        const HANDLE handle =
            real().createFile(real().context, path, access, sharing, disposition, attributes);
        if (temporary) {
            self.temporaryHandle = handle;
        }
        return handle;
    }

    static BOOL closeHandle(void* context, HANDLE handle) {
        Injection& self = of(context);
        const BOOL closed = real().closeHandle(real().context, handle);
        if (handle == self.temporaryHandle && self.hits(Call::closeTemporary)) {
            ::SetLastError(self.error);
            return FALSE;  // closed all the same, as a failed close leaves it
        }
        return closed;
    }

    static BOOL readFile(void* context, HANDLE handle, void* buffer, DWORD count, DWORD* got,
                         OVERLAPPED* position) {
        Injection& self = of(context);
        if (self.hits(Call::read)) {
            ::SetLastError(self.error);
            return FALSE;
        }
        if (self.hits(Call::shortRead)) {
            count = std::min<DWORD>(count, 1000);
        }
        return real().readFile(real().context, handle, buffer, count, got, position);
    }

    static BOOL writeFile(void* context, HANDLE handle, const void* data, DWORD count,
                          DWORD* written) {
        Injection& self = of(context);
        if (self.hits(Call::write)) {
            ::SetLastError(self.error);
            return FALSE;
        }
        if (self.hits(Call::stalledWrite)) {
            *written = 0;
            return TRUE;
        }
        if (self.hits(Call::shortWrite)) {
            count = std::min<DWORD>(count, 1000);
        }
        return real().writeFile(real().context, handle, data, count, written);
    }

    static BOOL flushFileBuffers(void* context, HANDLE handle) {
        Injection& self = of(context);
        if (self.hits(Call::flush)) {
            ::SetLastError(self.error);
            return FALSE;
        }
        return real().flushFileBuffers(real().context, handle);
    }

    static BOOL getFileInformation(void* context, HANDLE handle,
                                   BY_HANDLE_FILE_INFORMATION* information) {
        Injection& self = of(context);
        if (self.hits(Call::outputIdentity)) {
            ::SetLastError(self.error);
            return FALSE;
        }
        return real().getFileInformation(real().context, handle, information);
    }

    static BOOL moveFile(void* context, const wchar_t* from, const wchar_t* to, DWORD flags) {
        Injection& self = of(context);
        {
            const std::lock_guard<std::mutex> held(self.lock);
            ++self.moves;
        }
        if (self.hits(Call::move)) {
            ::SetLastError(self.error);
            return FALSE;
        }
        return real().moveFile(real().context, from, to, flags);
    }

    static void sleep(void* context, DWORD milliseconds) {
        Injection& self = of(context);
        {
            const std::lock_guard<std::mutex> held(self.lock);
            ++self.pauses;
        }
        real().sleep(real().context, milliseconds);
    }
};

// Puts a table in use for its lifetime; the real calls afterwards.
struct CallsReplaced {
    explicit CallsReplaced(const WindowsCalls& calls) { windowsCalls() = calls; }
    ~CallsReplaced() { windowsCalls() = realWindowsCalls(); }
    CallsReplaced(const CallsReplaced&) = delete;
    CallsReplaced& operator=(const CallsReplaced&) = delete;
};

WindowsCalls injecting(Injection& injection) {
    WindowsCalls calls = realWindowsCalls();
    calls.context = &injection;
    calls.createFile = Injection::createFile;
    calls.closeHandle = Injection::closeHandle;
    calls.readFile = Injection::readFile;
    calls.writeFile = Injection::writeFile;
    calls.flushFileBuffers = Injection::flushFileBuffers;
    calls.getFileInformation = Injection::getFileInformation;
    calls.moveFile = Injection::moveFile;
    calls.sleep = Injection::sleep;
    return calls;
}

class WindowsFiles : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // A model whose text takes several of the converter's output blocks.
    const testing::Bytes model = testing::generateModel(testing::randomModelShape(700000, 7), 7);
    fs::path input = scratch.path / "model.bin";
    fs::path output = scratch.path / "model.e";
    std::string expected;

    void SetUp() override {
        writeAll(input, std::string(model.data.begin(), model.data.end()));
        ASSERT_EQ(convertBytes(model.data.data(), model.data.size(), utf8(input).c_str(),
                               {&expected, appendTo}),
                  Result::converted);
        ASSERT_GT(expected.size(), 200000U);
    }

    Result convert() {
        long errorCode = 0;
        return convertFile(utf8(input).c_str(), utf8(output).c_str(), &errorCode);
    }
};

struct FaultCase {
    const char* name;
    Call call;
    int from;
    int through;
    DWORD error;
    Result result;
    int moves;   // rename attempts made, -1 when not looked at
    int pauses;  // pauses between them
};

TEST_F(WindowsFiles, EachFailedCallKeepsTheOldOutputAndLeavesNoTemporary) {
    constexpr int kAll = INT_MAX;
    const FaultCase cases[] = {
        {"the temporary cannot be created", Call::createTemporary, 1, kAll, ERROR_ACCESS_DENIED,
         Result::cannotOpenOutput, 0, 0},
        {"the existing output cannot be opened", Call::openOutput, 1, kAll, ERROR_SHARING_VIOLATION,
         Result::cannotOpenOutput, 0, 0},
        {"the existing output's identity is unknown", Call::outputIdentity, 1, kAll,
         ERROR_INVALID_FUNCTION, Result::cannotOpenOutput, 0, 0},
        {"the first read fails", Call::read, 1, kAll, ERROR_IO_DEVICE, Result::readFailed, 0, 0},
        {"a later read fails", Call::read, 2, kAll, ERROR_IO_DEVICE, Result::readFailed, 0, 0},
        {"the first write fails", Call::write, 1, kAll, ERROR_DISK_FULL, Result::writeFailed, 0, 0},
        {"the third write fails", Call::write, 3, kAll, ERROR_DISK_FULL, Result::writeFailed, 0, 0},
        {"a write makes no progress", Call::stalledWrite, 2, kAll, ERROR_SUCCESS,
         Result::writeFailed, 0, 0},
        {"the flush fails", Call::flush, 1, kAll, ERROR_IO_DEVICE, Result::writeFailed, 0, 0},
        {"the temporary's close fails", Call::closeTemporary, 1, kAll, ERROR_IO_DEVICE,
         Result::writeFailed, 0, 0},
        {"the rename fails for good", Call::move, 1, kAll, ERROR_DISK_FULL, Result::writeFailed, 1,
         0},
        {"the rename is held off past the last attempt", Call::move, 1, kAll,
         ERROR_SHARING_VIOLATION, Result::writeFailed, 10, 9},
        {"the rename is refused past the last attempt", Call::move, 1, kAll, ERROR_ACCESS_DENIED,
         Result::writeFailed, 10, 9},
    };
    for (const FaultCase& c : cases) {
        for (const bool outputExists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (outputExists ? ", output exists" : ", new output"));
            if (outputExists) {
                writeAll(output, "the old output\r\n");
            } else {
                fs::remove(output);
            }
            Injection injection;
            injection.failing = c.call;
            injection.from = c.from;
            injection.through = c.through;
            injection.error = c.error;
            Result result = Result::converted;
            {
                const CallsReplaced replaced(injecting(injection));
                result = convert();
            }
            if (!outputExists && c.call == Call::outputIdentity) {
                // No existing output to look at: the run converts.
                EXPECT_EQ(result, Result::converted);
                EXPECT_EQ(readAll(output), expected);
                continue;
            }
            EXPECT_GE(injection.seen, c.from) << "the failing call was never made";
            EXPECT_EQ(result, c.result);
            if (outputExists) {
                EXPECT_EQ(readAll(output), "the old output\r\n");
                EXPECT_EQ(listing(scratch.path),
                          (std::vector<std::string>{"model.bin", "model.e"}));
            } else {
                EXPECT_EQ(listing(scratch.path), std::vector<std::string>{"model.bin"});
            }
            if (c.moves >= 0) {
                EXPECT_EQ(injection.moves, c.moves);
                EXPECT_EQ(injection.pauses, c.pauses);
            }
        }
    }
}

TEST_F(WindowsFiles, RetriesConvertAsLongAsTheyAreWithinTheirLimits) {
    const FaultCase cases[] = {
        {"the rename is held off for a moment", Call::move, 1, 4, ERROR_SHARING_VIOLATION,
         Result::converted, 5, 4},
        {"the rename is refused until the last attempt", Call::move, 1, 9, ERROR_ACCESS_DENIED,
         Result::converted, 10, 9},
        {"a temporary's name is taken", Call::createTemporary, 1, 3, ERROR_FILE_EXISTS,
         Result::converted, 1, 0},
        {"reads deliver short counts", Call::shortRead, 1, INT_MAX, ERROR_SUCCESS,
         Result::converted, 1, 0},
        {"writes take part of each block", Call::shortWrite, 1, INT_MAX, ERROR_SUCCESS,
         Result::converted, 1, 0},
    };
    for (const FaultCase& c : cases) {
        for (const bool outputExists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (outputExists ? ", output exists" : ", new output"));
            if (outputExists) {
                writeAll(output, "the old output\r\n");
            } else {
                fs::remove(output);
            }
            Injection injection;
            injection.failing = c.call;
            injection.from = c.from;
            injection.through = c.through;
            injection.error = c.error;
            Result result = Result::cannotOpenInput;
            {
                const CallsReplaced replaced(injecting(injection));
                result = convert();
            }
            EXPECT_GT(injection.seen, c.through == INT_MAX ? 1 : c.through);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(readAll(output), expected);
            EXPECT_EQ(listing(scratch.path), (std::vector<std::string>{"model.bin", "model.e"}));
            EXPECT_EQ(injection.moves, c.moves);
            EXPECT_EQ(injection.pauses, c.pauses);
        }
    }
}

TEST_F(WindowsFiles, TheTemporaryIsTriedUnderNewNamesAndThenGivenUp) {
    writeAll(output, "the old output\r\n");
    Injection injection;
    injection.failing = Call::createTemporary;
    injection.error = ERROR_FILE_EXISTS;
    {
        const CallsReplaced replaced(injecting(injection));
        EXPECT_EQ(convert(), Result::cannotOpenOutput);
    }
    // Each attempt drew a name of its own beside the output, and after the
    // last no further one was tried.
    EXPECT_EQ(injection.temporaries.size(), 100U);
    const std::set<std::wstring> distinct(injection.temporaries.begin(),
                                          injection.temporaries.end());
    EXPECT_EQ(distinct.size(), injection.temporaries.size());
    for (const std::wstring& name : injection.temporaries) {
        EXPECT_EQ(fs::path(name).parent_path(), output.parent_path());
        EXPECT_EQ(fs::path(name).filename().wstring().rfind(L".model.e.grelvin-", 0), 0U);
    }
    EXPECT_EQ(readAll(output), "the old output\r\n");
    EXPECT_EQ(listing(scratch.path), (std::vector<std::string>{"model.bin", "model.e"}));
}

constexpr int kThreads = 8;

// Many threads converting at once, each into a folder of its own and into
// one folder they share (a name of its own there, and one name every thread
// writes), and into memory: every output is the complete text and no
// temporary remains. A rename over the name every thread writes can be held
// off past its last attempt, as by another process, while other threads have
// that file open to look at it: that run fails as a write, and the name
// holds another thread's complete text.
TEST_F(WindowsFiles, ManyThreadsConvertIntoSharedAndSeparateFolders) {
    constexpr int kRounds = 6;
    const fs::path shared = scratch.path / "shared";
    fs::create_directories(shared);
    std::vector<fs::path> own;
    for (int index = 0; index < kThreads; ++index) {
        own.push_back(scratch.path / ("thread-" + std::to_string(index)));
        fs::create_directories(own.back());
    }
    std::mutex lock;
    std::vector<std::string> failures;
    std::atomic<int> heldOff{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            const std::string name = "model-" + std::to_string(index) + ".e";
            const std::string from = utf8(input);
            const auto fail = [&](const std::string& what) {
                const std::lock_guard<std::mutex> held(lock);
                failures.push_back(what);
            };
            for (int round = 0; round < kRounds; ++round) {
                long errorCode = 0;
                for (const fs::path& to : {own[static_cast<std::size_t>(index)] / name,
                                           shared / name, shared / "everyone.e"}) {
                    const Result result = convertFile(from.c_str(), utf8(to).c_str(), &errorCode);
                    if (result == Result::writeFailed && to.filename() == "everyone.e") {
                        heldOff.fetch_add(1);
                    } else if (result != Result::converted) {
                        fail(utf8(to) + ": " + describeResult(result));
                    }
                }
                std::string text;
                if (convertBytes(model.data.data(), model.data.size(), from.c_str(),
                                 {&text, appendTo}) != Result::converted ||
                    text != expected) {
                    fail("a conversion in memory differs");
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_LT(heldOff.load(), kThreads * kRounds);
    std::vector<fs::path> folders = own;
    folders.push_back(shared);
    for (const fs::path& folder : folders) {
        for (const std::string& name : listing(folder)) {
            SCOPED_TRACE(utf8(folder / name));
            EXPECT_NE(name.front(), '.') << "a temporary was left";
            EXPECT_TRUE(readAll(folder / name) == expected) << "not the complete text";
        }
    }
    EXPECT_EQ(listing(shared).size(), static_cast<std::size_t>(kThreads + 1));
}

// Records the paths the layer removes, and removes them.
struct Removals {
    std::mutex lock;
    std::set<std::wstring> paths;
    static BOOL deleteFile(void* context, const wchar_t* path) {
        auto& self = *static_cast<Removals*>(context);
        {
            const std::lock_guard<std::mutex> held(self.lock);
            self.paths.emplace(path);
        }
        return realWindowsCalls().deleteFile(nullptr, path);
    }
};

std::wstring widePath(const std::string& utf8Path) {
    return fs::path(std::u8string(utf8Path.begin(), utf8Path.end())).wstring();
}

// What the control handler removes when Ctrl-C ends the run: the temporary of
// every output that threads hold open at that moment, in any folder.
TEST_F(WindowsFiles, TheControlHandlerRemovesTheTemporariesOfEveryThread) {
    const fs::path shared = scratch.path / "shared";
    fs::create_directories(shared);
    InputFile source;
    long errorCode = 0;
    ASSERT_TRUE(openInputFile(utf8(input).c_str(), source, errorCode));
    std::vector<OutputFile> outputs(2 * kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            const fs::path own = scratch.path / ("thread-" + std::to_string(index));
            fs::create_directories(own);
            const std::string name = "model-" + std::to_string(index) + ".e";
            const auto slot = static_cast<std::size_t>(2 * index);
            for (const std::size_t at : {slot, slot + 1}) {
                const fs::path to = at == slot ? own / name : shared / name;
                if (!openOutputFile(utf8(to).c_str(), source, outputs[at]) ||
                    !writeOutputFile(outputs[at], "partial", 7)) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(failures.load(), 0);
    std::set<std::wstring> temporaries;
    for (const OutputFile& file : outputs) {
        ASSERT_FALSE(file.temporaryPath.empty());
        EXPECT_TRUE(fs::exists(widePath(file.temporaryPath)));
        temporaries.insert(widePath(file.temporaryPath));
    }
    ASSERT_EQ(temporaries.size(), outputs.size());

    Removals removals;
    {
        WindowsCalls calls = realWindowsCalls();
        calls.context = &removals;
        calls.deleteFile = Removals::deleteFile;
        const CallsReplaced replaced(calls);
        removeActiveTemporaries();
    }
    EXPECT_EQ(removals.paths, temporaries);
    for (OutputFile& file : outputs) {
        discardOutputFile(file);
    }
    // Once the handles are closed, nothing of the outputs remains.
    EXPECT_EQ(listing(shared), std::vector<std::string>{});
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_EQ(listing(scratch.path / ("thread-" + std::to_string(index))),
                  std::vector<std::string>{});
    }
    // With no output open, the handler finds nothing to remove.
    Removals none;
    {
        WindowsCalls calls = realWindowsCalls();
        calls.context = &none;
        calls.deleteFile = Removals::deleteFile;
        const CallsReplaced replaced(calls);
        removeActiveTemporaries();
    }
    EXPECT_TRUE(none.paths.empty());
}

// The handler's walk while threads create, rename and remove temporaries:
// it waits for none of them for long, removes only temporaries, and every
// conversion it did not touch completes.
TEST_F(WindowsFiles, TheHandlersWalkMeetsConversionsInProgress) {
    struct Seen {
        std::atomic<int> temporaries{0};
        std::atomic<int> others{0};
        static BOOL deleteFile(void* context, const wchar_t* path) {
            auto& self = *static_cast<Seen*>(context);
            const std::wstring name = fs::path(path).filename().wstring();
            (name.find(L".grelvin-") != std::wstring::npos ? self.temporaries : self.others)
                .fetch_add(1);
            // Not removed: the conversions go on as if no handler ran.
            return TRUE;
        }
    } seen;
    WindowsCalls calls = realWindowsCalls();
    calls.context = &seen;
    calls.deleteFile = Seen::deleteFile;
    const CallsReplaced replaced(calls);

    std::atomic<bool> converting{true};
    std::atomic<int> failures{0};
    std::thread walker([&] {
        while (converting.load()) {
            removeActiveTemporaries();
        }
    });
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            const std::string to = utf8(scratch.path / ("out-" + std::to_string(index) + ".e"));
            long errorCode = 0;
            for (int round = 0; round < 4; ++round) {
                if (convertFile(utf8(input).c_str(), to.c_str(), &errorCode) != Result::converted) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    converting.store(false);
    walker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(seen.others.load(), 0);
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_TRUE(readAll(scratch.path / ("out-" + std::to_string(index) + ".e")) == expected);
    }
    EXPECT_EQ(listing(scratch.path).size(), static_cast<std::size_t>(kThreads + 1));
}

}  // namespace
}  // namespace grelvin
