#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "inspector/inspection.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin::testing {

// The files the inspector is checked on: the fuzz seed corpus, the inputs
// the conversion and inspector fuzz campaigns kept, the sample, the kept
// regression inputs, generated models, and the files of the directory named
// by GRELVIN_INSPECT_MODELS when it is set (CI points it at the output of
// tools/write_test_models).
struct CorpusFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// A finding names a byte of the file, its end, or the position where the
// walk would have read the next chunk header.
inline bool namesAFilePosition(const inspector::Inspection& inspection,
                               const inspector::Finding& finding) {
    return (finding.position >= 0 &&
            finding.position <= static_cast<std::int64_t>(inspection.fileSize)) ||
           finding.position == inspection.endPosition;
}

inline std::vector<CorpusFile> inspectorCorpus() {
    namespace fs = std::filesystem;
    const fs::path source = GRELVIN_SOURCE_DIR;
    std::vector<fs::path> paths;
    std::vector<fs::path> directories = {
        source / "fuzz/corpus/convert", source / "fuzz/corpus/convert-campaign",
        source / "fuzz/corpus/inspect-campaign", source / "tests/regression"};
    if (const char* extra = std::getenv("GRELVIN_INSPECT_MODELS")) {
        directories.emplace_back(extra);
    }
    for (const fs::path& directory : directories) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.is_regular_file() && entry.path().extension() != ".md") {
                paths.push_back(entry.path());
            }
        }
    }
    paths.push_back(source / "samples/ship.bin");
    std::sort(paths.begin(), paths.end());
    std::vector<CorpusFile> files;
    for (const fs::path& path : paths) {
        const std::string text = readFile(path);
        files.push_back({path.string(), std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    files.push_back({"generated maximum", generateModel(maximumModelShape(), 1).data});
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        files.push_back({"generated small " + std::to_string(seed),
                         generateModel(smallModelShape(seed), seed).data});
    }
    return files;
}

}  // namespace grelvin::testing
