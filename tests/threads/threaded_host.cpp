// A host program that converts from many threads at once through the
// installed interface alone: threaded_host MODEL SCRATCH [THREADS] [ROUNDS].
// Each thread converts MODEL into a folder of its own, into a folder all
// threads share (a name of its own there, and one name every thread writes),
// and into memory. Afterwards every output holds the complete text and no
// temporary is left in any folder. Exits 0 when all held, 1 otherwise, with
// what failed on standard error.
#include <grelvin/grelvin.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool appendTo(void* context, const char* data, std::size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

std::atomic<int> gFailures{0};

void fail(const std::string& what) {
    gFailures.fetch_add(1);
    std::fprintf(stderr, "threaded_host: %s\n", what.c_str());
}

void convertInto(const std::string& model, const fs::path& output) {
    long errorCode = 0;
    const grelvin::Result result = grelvin::convertFile(model.c_str(), output.c_str(), &errorCode);
    if (result != grelvin::Result::converted) {
        fail(output.string() + ": " + grelvin::describeResult(result));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fputs("usage: threaded_host MODEL SCRATCH [THREADS] [ROUNDS]\n", stderr);
        return 2;
    }
    const std::string model = argv[1];
    const fs::path scratch = argv[2];
    const int threadCount = argc > 3 ? std::atoi(argv[3]) : 8;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
    const std::string bytes = readAll(model);
    std::string expected;
    if (grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                              model.c_str(), {&expected, appendTo}) != grelvin::Result::converted) {
        fail("the model does not convert in memory");
        return 1;
    }

    const fs::path shared = scratch / "shared";
    fs::create_directories(shared);
    std::vector<fs::path> ownFolders;
    for (int index = 0; index < threadCount; ++index) {
        ownFolders.push_back(scratch / ("thread-" + std::to_string(index)));
        fs::create_directories(ownFolders.back());
    }
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back([&, index] {
            const std::string name = "model-" + std::to_string(index) + ".e";
            for (int round = 0; round < rounds; ++round) {
                convertInto(model, ownFolders[static_cast<std::size_t>(index)] / name);
                convertInto(model, shared / name);
                convertInto(model, shared / "everyone.e");
                std::string text;
                if (grelvin::convertBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size(), model.c_str(),
                                          {&text, appendTo}) != grelvin::Result::converted ||
                    text != expected) {
                    fail("a conversion in memory differs");
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::vector<fs::path> folders = ownFolders;
    folders.push_back(shared);
    for (const fs::path& folder : folders) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') {
                fail(entry.path().string() + " left behind");
            } else if (readAll(entry.path()) != expected) {
                fail(entry.path().string() + " does not hold the complete text");
            }
        }
    }
    return gFailures.load() == 0 ? 0 : 1;
}
