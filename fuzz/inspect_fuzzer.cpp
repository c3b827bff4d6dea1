// The inspector on any bytes: the walk observed, the findings, the text
// report, the JSON line and a small picture. Besides the sanitizers' checks it
// asserts that the JSON line parses, that the findings listed are as many as
// counted up to the listing's limit and that a shorter listing is the start
// of the whole one, that where each decoder reports its chunk's reads end is
// where they stopped, that every finding lies inside the file
// (0 to its size) or names where the walk would have read the next chunk
// header, and that the picture encodes and decodes to its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "image/png_encoding.h"
#include "inspector/findings.h"
#include "inspector/inspection.h"
#include "inspector/json_report.h"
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
    // The findings kept while fewer are listed are the first of all of them:
    // with a limit of 3 the list is cut again and again as it is collected.
    constexpr std::size_t kFew = 3;
    const Inspection few = inspectImage(std::span<const std::uint8_t>(data, size), kFew);
    if (few.findingCount != inspection.findingCount ||
        few.findings.size() != std::min<std::uint64_t>(few.findingCount, kFew)) {
        fail("a shorter list counts other findings");
    }
    for (std::size_t i = 0; i < few.findings.size(); ++i) {
        const Finding& a = few.findings[i];
        const Finding& b = inspection.findings[i];
        if (a.kind != b.kind || a.position != b.position || a.detail != b.detail) {
            fail("a shorter list is not the start of the whole list");
        }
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
    // Each decoder reports where the chunk's counts and strings say its reads
    // end; that is where the decoder, wide strings included, did stop.
    const std::span<const std::uint8_t> image(data, size);
    for (const ChunkRecord& chunk : inspection.chunks) {
        const ChunkExtent extent = chunkExtent(image, chunk);
        if (extent.end != chunk.readEnd || (extent.cut && chunk.readEnd != size)) {
            std::fprintf(stderr,
                         "inspect_fuzzer: chunk at %lld: layout ends at %llu, reads at %zu\n",
                         static_cast<long long>(chunk.position),
                         static_cast<unsigned long long>(extent.end), chunk.readEnd);
            fail("a decoder and the inspector's layout disagree on where a chunk ends");
        }
    }
    if (!inspection.magicValid) {
        return 0;
    }
    constexpr std::uint32_t kSize = 48;
    const std::vector<std::uint8_t> png = encodePng(drawModel(*inspection.store, kSize));
    const grelvin::RgbaImage decoded = grelvin::decodePng(png);
    if (decoded.width != kSize || decoded.height != kSize) {
        fail("the picture does not decode to its size");
    }
    return 0;
}
