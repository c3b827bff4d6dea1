// The installed interface, used as a program that links the library would:
// the same text as the command, and each failure as its own result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "grelvin/grelvin.h"
#include "support/failing_calls.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;

bool appendTo(void* context, const char* data, std::size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

const fs::path kSample = fs::path(__FILE__).parent_path().parent_path() / "samples" / "ship.bin";

TEST(Library, ConvertsBytesAndFilesAsTheCommandDoes) {
    const std::string model = grelvin::testing::readFile(kSample);
    ASSERT_FALSE(model.empty());
    std::string text;
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(model.data()),
                                    model.size(), kSample.c_str(), {&text, appendTo}),
              grelvin::Result::converted);
    EXPECT_TRUE(text.starts_with("BEGIN \"ship\"\r\n"));
    EXPECT_TRUE(text.ends_with("\r\nEND\r\n"));

    const grelvin::testing::ScratchDirectory scratch;
    const std::string output = (scratch.path / "ship.e").string();
    long errorCode = -1;
    EXPECT_EQ(grelvin::convertFile(kSample.c_str(), output.c_str(), &errorCode),
              grelvin::Result::converted);
    EXPECT_TRUE(grelvin::testing::readFile(output) == text);
}

TEST(Library, ReportsEachFailureAsItsResult) {
    const grelvin::testing::ScratchDirectory scratch;
    const std::string missing = (scratch.path / "missing.bin").string();
    const std::string output = (scratch.path / "out.e").string();
    long errorCode = 0;
    EXPECT_EQ(grelvin::convertFile(missing.c_str(), output.c_str(), &errorCode),
              grelvin::Result::cannotOpenInput);
    EXPECT_EQ(errorCode, 2);

    const std::string archive = "PK\x03\x04 not a model";
    std::string text;
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(archive.data()),
                                    archive.size(), "a.zip", {&text, appendTo}),
              grelvin::Result::notAModel);
    EXPECT_EQ(text, "");

    const std::string model = grelvin::testing::readFile(kSample);
    const grelvin::Sink refusing{nullptr, [](void*, const char*, std::size_t) { return false; }};
    EXPECT_EQ(grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(model.data()),
                                    model.size(), "ship.bin", refusing),
              grelvin::Result::writeFailed);
    EXPECT_STREQ(grelvin::describeResult(grelvin::Result::notAModel),
                 "the input is not a binary model file");
}

// Each failing step is told with the system's code of that step, while the
// output keeps its bytes and no temporary stays; the error code of
// convertFile still tells a failed open of the input only.
TEST(Library, TellsTheStepThatFailedAndItsErrorCode) {
    namespace t = grelvin::testing;
    const t::ScratchDirectory scratch;
    const std::string input = (scratch.path / "model.bin").string();
    const t::Bytes model = t::generateModel(t::randomModelShape(900000, 11), 11);
    ASSERT_TRUE(t::writeFile(input, model));
    const std::string old = "the old model\n";
    for (const t::StepCase& c : t::kStepCases) {
        SCOPED_TRACE(c.name);
        std::string output = (scratch.path / "model.e").string();
        if (c.target == t::OutputTarget::folder) {
            output = (scratch.path / "folder").string();
            fs::create_directory(output);
        } else if (c.target == t::OutputTarget::theInput) {
            output = input;
        } else {
            ASSERT_TRUE(t::writeFile(output, old));
        }
        t::CallFailure failure = c.failure;
        grelvin::FailureCause cause{grelvin::FailedStep::rename, -1};
        grelvin::Result result = grelvin::Result::converted;
        {
            const t::FailingCalls installed(failure);
            result = grelvin::convertFileWithCause(input.c_str(), output.c_str(), &cause);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cause.step, c.step) << grelvin::describeFailedStep(cause.step);
        EXPECT_EQ(cause.errorCode, c.errorCode) << std::strerror(static_cast<int>(cause.errorCode));
        if (c.failure.call != t::FailingCall::none) {
            EXPECT_GT(failure.seen, failure.succeedFirst) << "the failure was never reached";
        }

        failure = c.failure;
        long code = -1;
        {
            const t::FailingCalls installed(failure);
            result = grelvin::convertFile(input.c_str(), output.c_str(), &code);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(code, c.step == grelvin::FailedStep::openInput ? c.errorCode : 0);

        if (c.target == t::OutputTarget::oldFile) {
            EXPECT_EQ(t::readFile(output), old);
        }
        if (c.target == t::OutputTarget::folder) {
            EXPECT_TRUE(fs::is_empty(output));
            fs::remove(output);
        }
        EXPECT_EQ(t::directoryListing(scratch.path),
                  (std::vector<std::string>{"model.bin", "model.e"}));
    }
    // After a conversion, and for a sink that refuses, which has no code.
    grelvin::FailureCause cause{grelvin::FailedStep::rename, -1};
    const std::string output = (scratch.path / "model.e").string();
    EXPECT_EQ(grelvin::convertFileWithCause(input.c_str(), output.c_str(), &cause),
              grelvin::Result::converted);
    EXPECT_EQ(cause.step, grelvin::FailedStep::none);
    EXPECT_EQ(cause.errorCode, 0);
    const grelvin::Sink refusing{nullptr, [](void*, const char*, std::size_t) { return false; }};
    EXPECT_EQ(grelvin::convertBytesWithCause(model.data.data(), model.data.size(), "model.bin",
                                             refusing, &cause),
              grelvin::Result::writeFailed);
    EXPECT_EQ(cause.step, grelvin::FailedStep::write);
    EXPECT_EQ(cause.errorCode, 0);
    EXPECT_EQ(grelvin::convertFileWithCause(nullptr, output.c_str(), &cause),
              grelvin::Result::invalidArgument);
    EXPECT_EQ(cause.step, grelvin::FailedStep::none);
}

// Arguments that name nothing are refused as such, before anything is opened
// or created, and the error code is always written.
TEST(Library, RefusesArgumentsThatNameNothing) {
    const grelvin::testing::ScratchDirectory scratch;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path);  // where an empty output path would land
    const std::string model = grelvin::testing::readFile(kSample);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(model.data());
    std::string text;
    struct Case {
        const char* name;
        grelvin::Result result;
        long errorCode;  // as written; 0 for a conversion in memory, which has none
    };
    long code = -1;
    const auto file = [&code](const char* in, const char* out) {
        code = -1;
        return grelvin::convertFile(in, out, &code);
    };
    const std::string input = kSample.string();
    const Case cases[] = {
        {"a null input path", file(nullptr, "out.e"), code},
        {"a null output path", file(input.c_str(), nullptr), code},
        {"an empty input path", file("", "out.e"), code},
        {"an empty output path", file(input.c_str(), ""), code},
        {"a sink without write", grelvin::convertBytes(bytes, model.size(), "ship.bin", {}), 0},
        {"no bytes but a size", grelvin::convertBytes(nullptr, 10, "ship.bin", {&text, appendTo}),
         0},
    };
    fs::current_path(previous);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, grelvin::Result::invalidArgument);
        EXPECT_EQ(c.errorCode, 0);
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(grelvin::testing::directoryListing(scratch.path), std::vector<std::string>{});
    EXPECT_STREQ(grelvin::describeResult(grelvin::Result::invalidArgument),
                 "an argument is null or empty");
    // No bytes and no size is an empty input, not a fault of the arguments.
    EXPECT_EQ(grelvin::convertBytes(nullptr, 0, "empty.bin", {&text, appendTo}),
              grelvin::Result::notAModel);
}

// A new output gets the mode any program's new file gets under the process's
// umask, without the command's start-up; an existing output keeps its own.
TEST(Library, ANewOutputHonoursTheUmask) {
    const grelvin::testing::ScratchDirectory scratch;
    struct Case {
        mode_t umask;
        fs::perms created;
    };
    using fs::perms;
    const Case cases[] = {
        {077, perms::owner_read | perms::owner_write},
        {022, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
        {027, perms::owner_read | perms::owner_write | perms::group_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask);
        const fs::path output = scratch.path / "new.e";
        fs::remove(output);
        const mode_t previous = ::umask(c.umask);
        const grelvin::Result result =
            grelvin::convertFile(kSample.c_str(), output.c_str(), nullptr);
        const grelvin::Result replaced =
            grelvin::convertFile(kSample.c_str(), output.c_str(), nullptr);
        ::umask(previous);
        EXPECT_EQ(result, grelvin::Result::converted);
        EXPECT_EQ(replaced, grelvin::Result::converted);
        EXPECT_EQ(fs::status(output).permissions(), c.created);
    }
}

// Runs `host` in a child process and returns how the child ended (a wait
// status): what a host does to its own process stays there.
int statusOfHost(const std::function<int()>& host) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        ::_exit(host());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The signal handling of the calling thread and of its process, to compare
// before and after a conversion.
struct SignalState {
    sigset_t mask{};
    sigset_t pending{};
    struct sigaction pipe {};
    struct sigaction fileSize {};
};

SignalState signalState() {
    SignalState state;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &state.mask);
    ::sigpending(&state.pending);
    ::sigaction(SIGPIPE, nullptr, &state.pipe);
    ::sigaction(SIGXFSZ, nullptr, &state.fileSize);
    return state;
}

bool sameSignalState(const SignalState& a, const SignalState& b) {
    for (const int signalNumber : {SIGPIPE, SIGXFSZ}) {
        if (::sigismember(&a.mask, signalNumber) != ::sigismember(&b.mask, signalNumber) ||
            ::sigismember(&a.pending, signalNumber) != ::sigismember(&b.pending, signalNumber)) {
            return false;
        }
    }
    return a.pipe.sa_handler == b.pipe.sa_handler && a.fileSize.sa_handler == b.fileSize.sa_handler;
}

// The exit statuses of the hosts below: 0 when all held.
enum HostExit { kHeld = 0, kNotWriteFailed = 10, kSignalsChanged = 11 };

// A file size limit and a pipe whose reader leaves fail the conversion with
// writeFailed, in a host that left both signals at their default (which ends
// a process) or blocked them: the host's signal handling is as it was, and
// no temporary is left.
TEST(Library, AFileSizeLimitOrAClosedPipeIsAFailureNotTheHostsEnd) {
    const grelvin::testing::ScratchDirectory scratch;
    const fs::path model = scratch.path / "model.bin";
    // About 1 MB of text: more than the limit and than a pipe holds.
    ASSERT_TRUE(grelvin::testing::writeFile(
        model, grelvin::testing::generateModel(grelvin::testing::randomModelShape(400000, 3), 3)));
    for (const bool hostBlocks : {false, true}) {
        SCOPED_TRACE(hostBlocks ? "the host blocks both signals" : "both signals at default");
        const auto prepare = [hostBlocks] {
            if (hostBlocks) {
                sigset_t both;
                sigemptyset(&both);
                sigaddset(&both, SIGPIPE);
                sigaddset(&both, SIGXFSZ);
                ::pthread_sigmask(SIG_BLOCK, &both, nullptr);
            }
        };

        const fs::path limited = scratch.path / "limited.e";
        const int limitStatus = statusOfHost([&] {
            prepare();
            const rlimit limit{100 * 1024, 100 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const SignalState before = signalState();
            const grelvin::Result result =
                grelvin::convertFile(model.c_str(), limited.c_str(), nullptr);
            if (result != grelvin::Result::writeFailed) {
                return kNotWriteFailed;
            }
            return sameSignalState(before, signalState()) || hostBlocks ? kHeld : kSignalsChanged;
        });
        EXPECT_TRUE(WIFEXITED(limitStatus)) << "ended by signal " << WTERMSIG(limitStatus);
        EXPECT_EQ(WEXITSTATUS(limitStatus), kHeld);
        EXPECT_EQ(grelvin::testing::directoryListing(scratch.path),
                  std::vector<std::string>{"model.bin"});

        const fs::path fifo = scratch.path / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(reader);  // the parent's end, so that it alone is the reader
            ::alarm(60);      // a write that waits for ever fails the test, not hangs it
            prepare();
            const SignalState before = signalState();
            const grelvin::Result result =
                grelvin::convertFile(model.c_str(), fifo.c_str(), nullptr);
            ::_exit(result != grelvin::Result::writeFailed                 ? kNotWriteFailed
                    : sameSignalState(before, signalState()) || hostBlocks ? kHeld
                                                                           : kSignalsChanged);
        }
        // The reader leaves once the text has started to arrive.
        pollfd readable{reader, POLLIN, 0};
        EXPECT_EQ(::poll(&readable, 1, 30000), 1);
        char first[16];
        EXPECT_GT(::read(reader, first, sizeof first), 0);
        ::close(reader);
        int pipeStatus = 0;
        while (::waitpid(child, &pipeStatus, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(pipeStatus)) << "ended by signal " << WTERMSIG(pipeStatus);
        EXPECT_EQ(WEXITSTATUS(pipeStatus), kHeld);
        fs::remove(fifo);
    }
}

// Many threads of one host converting at once, into folders of their own and
// into one they share, the same output name included: each conversion keeps
// every guarantee (the host checks the outputs and that no temporary is left).
TEST(Library, ConcurrentConversionsInOneProcessEachKeepTheirGuarantees) {
    const grelvin::testing::ScratchDirectory scratch;
    const grelvin::testing::ProcessResult result = grelvin::testing::runProgram(
        GRELVIN_THREADED_HOST, {kSample.string(), scratch.path.string(), "8", "40"}, scratch.path);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
