// Whatever happens to a run of the real executable, the output path holds
// either what it held before or the complete new model: signals at many
// points of a long conversion, two runs on the same output, too little
// memory, and inputs far larger than any model, endless ones included.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/conversion_checks.h"
#include "support/executable_fixture.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

namespace fs = std::filesystem;
using testing::convertToText;
using testing::directoryListing;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::readFile;
using testing::writeFile;

// True when every line of `text` comes from the sanitizers' runtime
// ("==PID==..."). In the sanitizer build the leak check at the end of a run
// works from a task of its own, which a SIGKILL at that moment leaves behind
// to report that it lost its process: that line is the runtime's, not ours.
bool onlySanitizerLines(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const std::size_t close = line.find("==", 2);
        if (!line.starts_with("==") || close == std::string::npos || close == 2 ||
            line.find_first_not_of("0123456789", 2) != close) {
            return false;
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

class Interruption : public testing::ExecutableTest {
protected:
    ProcessResult runWith(const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
        ProcessResult result =
            testing::runProgram(GRELVIN_EXECUTABLE, arguments, scratch.path, options);
        if (result.signal == SIGKILL) {
            EXPECT_TRUE(onlySanitizerLines(result.standardError)) << result.standardError;
        } else {
            EXPECT_EQ(result.standardError, "");
        }
        return result;
    }
};

TEST_F(Interruption, ASignalAtAnyPointLeavesTheOldOutputOrTheCompleteNewOne) {
    const testing::Bytes model = testing::generateModel(testing::maximumModelShape(), 1);
    writeFile(at("max.bin"), model);
    const std::string newText = convertToText(model, "max.bin");
    const std::string oldText = "the previous conversion\r\nEND\r\n";
    // Signals at fractions of the time a whole run takes here, and well after.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runWith({"max.bin"}, {}).exitStatus, 0);
    const long runTime = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count());
    int interrupted = 0;
    int completed = 0;
    // Every signal that ends a process by default and that users, shells,
    // batch tools and resource limits send; fewer moments for the rarer ones.
    const std::vector<long> everyMoment = {0L, 5L, 15L, 30L, 45L, 60L, 75L, 90L, 500L};
    const std::vector<long> someMoments = {5L, 30L, 60L, 90L, 500L};
    const std::pair<int, const std::vector<long>*> signalsAndMoments[] = {
        {SIGINT, &everyMoment},  {SIGTERM, &everyMoment}, {SIGHUP, &everyMoment},
        {SIGKILL, &everyMoment}, {SIGQUIT, &someMoments}, {SIGALRM, &someMoments},
        {SIGUSR1, &someMoments}, {SIGUSR2, &someMoments}, {SIGVTALRM, &someMoments},
        {SIGPROF, &someMoments}, {SIGXCPU, &someMoments}, {SIGIO, &someMoments},
        {SIGPWR, &someMoments},
    };
    for (const auto& [signalNumber, moments] : signalsAndMoments) {
        for (const long percent : *moments) {
            const long delay = runTime * percent / 100 + (percent > 100 ? 50000L : 0L);
            SCOPED_TRACE(::testing::Message()
                         << "signal " << signalNumber << " after " << delay << " us");
            writeFile(at("max.e"), oldText);
            const ProcessResult result = runWith(
                {"max.bin"}, {.signalToSend = signalNumber, .signalDelayMicroseconds = delay});
            const std::string output = readFile(at("max.e"));
            EXPECT_TRUE(output == oldText || output == newText) << "a partial output";
            interrupted += output == oldText ? 1 : 0;
            completed += output == newText ? 1 : 0;
            if (result.signal != 0) {
                // Ended by the very signal, so a shell or xargs sees an
                // interruption; only SIGKILL may leave its temporary.
                // A signal after the rename, while the process ends, finds
                // the new model already in place.
                EXPECT_EQ(result.signal, signalNumber);
                for (const std::string& name : directoryListing(scratch.path)) {
                    if (name == "max.bin" || name == "max.e") {
                        continue;
                    }
                    EXPECT_EQ(signalNumber, SIGKILL) << name << " left behind";
                    EXPECT_TRUE(name.starts_with(".max.e.grelvin-")) << name;
                    fs::remove(at(name));
                }
            } else {
                EXPECT_EQ(result.exitStatus, 0);
                EXPECT_TRUE(output == newText);
                EXPECT_EQ(directoryListing(scratch.path),
                          (std::vector<std::string>{"max.bin", "max.e"}));
            }
        }
    }
    // The delays must have caught runs both during their conversion and
    // after their end.
    EXPECT_GT(interrupted, 3);
    EXPECT_GT(completed, 3);
}

// A signal the caller ignores (nohup, a background job) stays ignored: the
// run goes on and converts.
TEST_F(Interruption, AnIgnoredSignalStaysIgnored) {
    const testing::Bytes model = testing::generateModel(testing::maximumModelShape(), 1);
    writeFile(at("max.bin"), model);
    const std::string newText = convertToText(model, "max.bin");
    for (const int signalNumber : {SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(::testing::Message() << "signal " << signalNumber);
        fs::remove(at("max.e"));
        const ProcessResult result = runWith({"max.bin"}, {.signalToSend = signalNumber,
                                                           .signalDelayMicroseconds = 20000,
                                                           .ignoredSignal = signalNumber});
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_TRUE(readFile(at("max.e")) == newText);
        EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"max.bin", "max.e"}));
    }
}

TEST_F(Interruption, TwoRunsOnTheSameOutputEachLeaveACompleteModel) {
    const testing::Bytes first = testing::generateModel(testing::randomModelShape(3000000, 1), 1);
    const testing::Bytes second = testing::generateModel(testing::randomModelShape(2000000, 2), 2);
    writeFile(at("first.bin"), first);
    writeFile(at("second.bin"), second);
    const std::string firstText = convertToText(first, "first.bin");
    const std::string secondText = convertToText(second, "second.bin");
    for (int round = 0; round < 5; ++round) {
        ProcessResult results[2];
        std::thread other([&] { results[1] = runWith({"second.bin", "out.e"}, {}); });
        results[0] = runWith({"first.bin", "out.e"}, {});
        other.join();
        EXPECT_EQ(results[0].exitStatus, 0);
        EXPECT_EQ(results[1].exitStatus, 0);
        const std::string output = readFile(at("out.e"));
        EXPECT_TRUE(output == firstText || output == secondText) << "a mixture of the two";
        EXPECT_EQ(directoryListing(scratch.path),
                  (std::vector<std::string>{"first.bin", "out.e", "second.bin"}));
    }
}

#ifndef GRELVIN_SANITIZED

// Two million triangles in one ARC0 chunk, 12 MB of file. The face table holds
// every triangle the file delivers, 12 bytes each, so it alone takes 24 MB.
// Two parts name the first and the last ten faces, which keeps the text small.
testing::Bytes twoMillionFaceModel() {
    constexpr std::int32_t kFaces = 2'000'000;
    const testing::Triangle halves[2] = {{0, 1, 2}, {0, 2, 3}};
    std::vector<std::int16_t> corners;
    corners.reserve(3 * static_cast<std::size_t>(kFaces));
    for (std::int32_t face = 0; face < kFaces; ++face) {
        const testing::Triangle& triangle = halves[face % 2];
        corners.insert(corners.end(), triangle.begin(), triangle.end());
    }
    const testing::Bytes square = testing::vertexPayload(
        {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}}, 6);
    const testing::Bytes mesh = testing::arc0Payload(
        {.corners = std::move(corners),
         .parts = {{.name = "first", .firstIndex = 0, .indexCount = 30},
                   {.name = "last", .firstIndex = 3 * (kFaces - 10), .indexCount = 30}}});
    return testing::modelFile("big", "", "",
                              {testing::chunk("SMRT", square), testing::chunk("ARC0", mesh)});
}

TEST_F(Interruption, TooLittleMemoryIsAFailureThatKeepsTheOldOutput) {
    const testing::Bytes model = twoMillionFaceModel();
    ASSERT_GT(model.size(), 12'000'000U);
    writeFile(at("big.bin"), model);
    const std::string newText = convertToText(model, "big.bin");
    // The last face, far beyond the nominal table of 131,072, was read and kept.
    ASSERT_NE(newText.find("\r\n4,N,1999999,   2,(0,2,3);\r\n"), std::string::npos);
    for (const long megabytes : {8L, 16L, 24L, 40L, 64L, 512L}) {
        SCOPED_TRACE(::testing::Message() << megabytes << " MB");
        writeFile(at("big.e"), "old");
        const ProcessResult result = runWith({"big.bin"}, {.memoryLimit = megabytes << 20});
        if (result.exitStatus == 1) {
            EXPECT_EQ(result.standardOutput,
                      testing::kBanner + "Out of memory converting big.bin\n");
            EXPECT_EQ(readFile(at("big.e")), "old");
        } else {
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.standardOutput, testing::kBanner);
            EXPECT_TRUE(readFile(at("big.e")) == newText);
        }
        EXPECT_EQ(directoryListing(scratch.path), (std::vector<std::string>{"big.bin", "big.e"}));
        // No run can hold the face table within its own 24 MB; with room to
        // spare every run converts. Where in between the limit falls depends
        // on the libraries loaded beside it.
        if (megabytes <= 24) {
            EXPECT_EQ(result.exitStatus, 1);
        } else if (megabytes >= 512) {
            EXPECT_EQ(result.exitStatus, 0);
        }
    }
}

// A sparse file takes no disk space; read, its holes are zeros.
void makeSparseFile(const fs::path& path, std::string_view start, std::uintmax_t size) {
    writeFile(path, start);
    fs::resize_file(path, size);
}

TEST_F(Interruption, InputsOfAnySizeAreReadThroughBoundedMemory) {
    constexpr std::uintmax_t kFiveGiB = std::uintmax_t{5} << 30;
    // Reading the whole of 256 GiB, holes as they are, takes minutes of CPU.
    makeSparseFile(at("archive.bin"), "PK\x03\x04", std::uintmax_t{256} << 30);
    makeSparseFile(at("zeros.bin"), std::string_view("1FFE0FNI\0\0\0\0\0\0\0\0", 16), kFiveGiB);
    const ProcessOptions limited{.memoryLimit = 256L << 20};

    const auto start = std::chrono::steady_clock::now();
    ProcessResult result = runWith({"archive.bin", "archive.e"}, limited);
    EXPECT_EQ(result.standardOutput,
              testing::kBanner + "File type should be 1FFE0FNI, is PK\\x03\\x04\n");
    EXPECT_EQ(result.exitStatus, 1);
    // Refused from its first bytes, not after reading the file: far under the
    // minutes a read of it takes, with room for a machine under heavy load.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists(at("archive.e")));

    // Chunk headers of zeros all the way: the walk steps 12 bytes at a time
    // until its position leaves the 31-bit range, within the memory limit.
    result = runWith({"zeros.bin", "zeros.e"}, limited);
    EXPECT_EQ(result.standardOutput, testing::kBanner);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(readFile(at("zeros.e")).ends_with("}\r\n\r\nEND\r\n"));
}

TEST_F(Interruption, AnEndlessStreamEndsWithinBoundedMemory) {
    ASSERT_EQ(::mkfifo(at("endless").c_str(), 0600), 0);
    std::thread writer([path = at("endless")] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        const std::string header("1FFE0FNI\0\0\0\0\0\0\0\0", 16);
        std::vector<char> zeros(1 << 16);
        bool open = ::write(fd, header.data(), header.size()) > 0;
        while (open) {
            open = ::write(fd, zeros.data(), zeros.size()) > 0;  // until the reader goes
        }
        ::close(fd);
    });
    const ProcessOptions limited{.memoryLimit = 256L << 20};
    const ProcessResult result = runWith({"endless", "endless.e"}, limited);
    writer.join();
    EXPECT_EQ(result.standardOutput,
              testing::kBanner + "Input stream longer than 64 MiB: endless\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(fs::exists(at("endless.e")));

    // A device that never ends and holds no model is refused at once.
    const ProcessResult random = runWith({"/dev/urandom", "random.e"}, limited);
    EXPECT_EQ(random.exitStatus, 1);
    EXPECT_TRUE(
        random.standardOutput.starts_with(testing::kBanner + "File type should be 1FFE0FNI, is "));
    // Random bytes make one line, with no control byte in it.
    const std::string line = random.standardOutput.substr(testing::kBanner.size());
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(std::none_of(line.begin(), line.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }));
    EXPECT_FALSE(fs::exists(at("random.e")));
}

#endif

}  // namespace
}  // namespace grelvin
