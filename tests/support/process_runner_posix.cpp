/*
 * Runs a program as a child process with a string fed to its standard input and its standard
 * output and error captured, together with the scratch directory and whole-file helpers that tests
 * use around it. The shorter runProgram packs its arguments into ProcessOptions and forwards to
 * the full one. The full one forks and, in the child, wires the pipes, changes directory and sets
 * signal dispositions and resource limits before execv. The parent then multiplexes input writes
 * and output reads with ppoll until both outputs close, can send a signal after a delay, and reaps
 * the child. ScratchDirectory makes a unique temporary directory and removes it with its contents
 * when destroyed.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "support/process_runner.h"

namespace grelvin::testing {

// Only the input and the file size limit are given here; every other option keeps the default that
// ProcessOptions sets.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const std::string& standardInput, long fileSizeLimit) {
    return runProgram(
        program, arguments, workingDirectory,
        ProcessOptions{.standardInput = standardInput, .fileSizeLimit = fileSizeLimit});
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory,
                         const ProcessOptions& options) {
    const std::string& standardInput = options.standardInput;
    const long fileSizeLimit = options.fileSizeLimit;
    // Taken before the fork, so the signal delay counts from just before the child exists.
    timespec started{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    // Each pipe's [0] is its read end and [1] its write end. The child keeps inPipe's read end and
    // the write ends of the other two.
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child's branch never returns. Exit code 126 means the working directory could not be
    // entered, and 127 means execv returned.
    if (child == 0) {
        if (options.ignoredSignal != 0) {
            ::signal(options.ignoredSignal, SIG_IGN);
        }
        ::dup2(inPipe[0], STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        // The child must not keep inPipe's write end open, or its own standard input would never
        // reach end-of-file.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            ::close(fd);
        }
        if (::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        if (fileSizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are equal, so the child cannot raise the limit again.
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.memoryLimit > 0) {
            // Bounds the child's address space, so allocations past the limit fail.
            rlimit limit{static_cast<rlim_t>(options.memoryLimit),
                         static_cast<rlim_t>(options.memoryLimit)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // argv[0] is the program path itself. The list is null-terminated for execv.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t inputWritten = 0;
    int inputFd = inPipe[1];
    // Empty input is closed at once, so the child reads end-of-file immediately. Otherwise the
    // write end is made non-blocking, so a full pipe cannot stall the parent while the child waits
    // for its output to be read.
    if (standardInput.empty()) {
        ::close(inputFd);
        inputFd = -1;
    } else {
        ::fcntl(inputFd, F_SETFL, O_NONBLOCK);
    }
    bool outOpen = true;
    bool errOpen = true;
    bool signalPending = options.signalToSend != 0;
    while (outOpen || errOpen) {
        // ppoll ignores an entry whose fd is negative, so closed streams and an input of -1 drop
        // out without reshaping the array.
        pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inputFd, POLLOUT, 0}};
        if (!outOpen)
            fds[0].fd = -1;
        if (!errOpen)
            fds[1].fd = -1;
        timespec wait{};
        timespec* timeout = nullptr;
        if (signalPending) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            // Elapsed time in microseconds. Example: started at 5.9 s and now at 6.1 s gives
            // 1·1000000 + (100000000 − 900000000)/1000 = 200000.
            const long elapsed =
                (now.tv_sec - started.tv_sec) * 1000000L + (now.tv_nsec - started.tv_nsec) / 1000L;
            const long left = options.signalDelayMicroseconds - elapsed;
            if (left <= 0) {
                ::kill(child, options.signalToSend);
                signalPending = false;
            } else {
                // Example: left = 1500000 gives 1 s and 500000000 ns.
                wait.tv_sec = left / 1000000L;
                wait.tv_nsec = (left % 1000000L) * 1000L;
                timeout = &wait;
            }
        }
        // A null timeout blocks until a stream is ready. When the timeout runs out, ppoll returns
        // 0 with no revents set, and the next pass sends the signal.
        const int ready = ::ppoll(fds, 3, timeout, nullptr);
        if (ready < 0) {
            // A wait interrupted by a signal is retried. Any other error ends the loop with the
            // output gathered so far.
            if (errno == EINTR)
                continue;
            break;
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A hang-up also sets revents, so end-of-file arrives here as a read of 0, which
            // closes that stream.
            if (fds[i].revents != 0) {
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else {
                    (i == 0 ? result.standardOutput : result.standardError)
                        .append(buffer, static_cast<std::size_t>(got));
                }
            }
        }
        if (inputFd >= 0 && fds[2].revents != 0) {
            // Writes may be partial; inputWritten marks where the next one starts. Because SIGPIPE
            // is ignored, a child that closed its input makes this return -1 instead of ending the
            // test process.
            const ssize_t put = ::write(inputFd, standardInput.data() + inputWritten,
                                        standardInput.size() - inputWritten);
            if (put > 0)
                inputWritten += static_cast<std::size_t>(put);
            // Closing once all input is written gives the child end-of-file.
            if (put < 0 || inputWritten == standardInput.size()) {
                ::close(inputFd);
                inputFd = -1;
            }
        }
    }
    // The input may still be open when both outputs closed first.
    if (inputFd >= 0)
        ::close(inputFd);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    // Retries a wait interrupted by a signal.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 when the child did not exit normally. The signal stays 0 unless a signal ended the child.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "grelvin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The fail bit is sticky, so a failed open, write or close all return false.
    return !file.fail();
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data.data()),
                                            bytes.data.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, the same as an empty file.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> directoryListing(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so results do not depend on the directory's iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace grelvin::testing
