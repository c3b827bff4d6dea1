// The inspector on any bytes: the walk observed, the findings, the text
// report, the JSON line and a small picture. Besides the sanitizers' checks it
// asserts that the JSON line parses, that the findings listed are as many as
// counted up to the listing's limit, that every finding lies inside the file
// (0 to its size) or names where the walk would have read the next chunk
// header, and that the picture encodes and decodes to its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "inspector/inspection.h"
#include "inspector/json_report.h"
#include "inspector/png_encoding.h"
#include "inspector/rasterizer.h"
#include "inspector/text_report.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "inspect_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace grelvin::inspector;
    const Inspection inspection = inspectImage(std::span<const std::uint8_t>(data, size));
    const std::string line = jsonReport("fuzz.bin", inspection);
    if (line.find('\n') != std::string::npos || !nlohmann::json::accept(line)) {
        fail("the JSON line does not parse");
    }
    if (textReport("fuzz.bin", inspection).empty()) {
        fail("empty report");
    }
    if (inspection.magicValid != (inspection.store != nullptr)) {
        fail("a store without a model, or a model without a store");
    }
    if (inspection.findings.size() !=
        std::min<std::uint64_t>(inspection.findingCount, kMaxListed)) {
        fail("the listed findings do not agree with their count");
    }
    for (const Finding& finding : inspection.findings) {
        const bool inFile =
            finding.position >= 0 && static_cast<std::uint64_t>(finding.position) <= size;
        if (!inFile && finding.position != inspection.endPosition) {
            std::fprintf(stderr, "inspect_fuzzer: %.*s at %lld: %s\n",
                         static_cast<int>(finding.kind.size()), finding.kind.data(),
                         static_cast<long long>(finding.position), finding.detail.c_str());
            fail("a finding lies outside the file");
        }
    }
    if (!inspection.magicValid) {
        return 0;
    }
    constexpr std::uint32_t kSize = 48;
    const std::vector<std::uint8_t> png = encodePng(drawModel(*inspection.store, kSize));
    if (decodePng(png).size != kSize) {
        fail("the picture does not decode to its size");
    }
    return 0;
}
