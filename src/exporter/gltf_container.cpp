/*
 * Writes a GltfDocument to an output sink in one of two forms. writeGlb emits a binary container:
 * a header, the space-padded JSON chunk, then the BIN chunk header and the buffer bytes.
 * writeGltfJson embeds the buffer as a base64 data URI, streamed in pieces. writeGltfJson changes
 * the document, since it sets buffer 0's uri. Both report a ContainerStatus and stop at the first
 * failed sink write.
 */
#include "exporter/gltf_container.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace grelvin::exporter {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kGlbVersion = 2;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;

// Low byte first, so words come out little-endian whatever the host order: 2 becomes bytes 02 00
// 00 00.
void putWord(std::string& out, std::uint32_t value) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

// A zero-length write succeeds without calling the sink, so an empty buffer costs no call.
bool write(OutputSink sink, const void* data, std::size_t size) {
    return size == 0 || sink.write(sink.context, static_cast<const char*>(data), size);
}

std::string dumpJson(const GltfDocument& document) {
    // Strings are UTF-8 made from Latin-1 and cannot be invalid; escapes as
    // JSON requires, nothing else changed.
    return document.json.dump();
}

void base64Append(std::string& out, std::span<const std::uint8_t> bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Every started group of 3 bytes becomes 4 characters: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t triple =
            (std::uint32_t{bytes[i]} << 16U) | (std::uint32_t{bytes[i + 1]} << 8U) | bytes[i + 2];
        // Emits the four 6-bit groups from the top; shift is unsigned, so the loop breaks at 0
        // rather than subtracting past it.
        for (unsigned shift = 18;; shift -= 6) {
            out.push_back(kAlphabet[(triple >> shift) & 0x3FU]);
            if (shift == 0) {
                break;
            }
        }
    }
    // One leftover byte gives two characters and "==", two give three characters and "=".
    const std::size_t rest = bytes.size() - i;
    if (rest != 0) {
        std::uint32_t triple = std::uint32_t{bytes[i]} << 16U;
        if (rest == 2) {
            triple |= std::uint32_t{bytes[i + 1]} << 8U;
        }
        out.push_back(kAlphabet[(triple >> 18U) & 0x3FU]);
        out.push_back(kAlphabet[(triple >> 12U) & 0x3FU]);
        out.push_back(rest == 2 ? kAlphabet[(triple >> 6U) & 0x3FU] : '=');
        out.push_back('=');
    }
}

}  // namespace

ContainerStatus writeGlb(const GltfDocument& document, OutputSink sink) {
    std::string json = dumpJson(document);
    // Spaces pad the JSON chunk to a multiple of 4, e.g. 13 bytes become 16.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const std::uint64_t binBytes = document.bin.size();  // a multiple of 4 already
    // The BIN chunk header is counted only when there is a buffer, matching what is written below.
    const std::uint64_t total = kHeaderBytes + kChunkHeaderBytes + json.size() +
                                (binBytes == 0 ? 0 : kChunkHeaderBytes + binBytes);
    // Checked before any write, so tooLarge leaves the sink untouched.
    if (total > std::numeric_limits<std::uint32_t>::max() || binBytes % 4 != 0) {
        return ContainerStatus::tooLarge;
    }
    std::string head;
    putWord(head, kGlbMagic);
    putWord(head, kGlbVersion);
    putWord(head, static_cast<std::uint32_t>(total));
    putWord(head, static_cast<std::uint32_t>(json.size()));
    putWord(head, kJsonChunk);
    head += json;
    // The JSON text now lives in head; freeing this copy keeps only one during the write.
    json.clear();
    json.shrink_to_fit();
    if (binBytes != 0) {
        putWord(head, static_cast<std::uint32_t>(binBytes));
        putWord(head, kBinChunk);
    }
    // The header and JSON go in one write, the buffer bytes in a second, straight from
    // document.bin.
    if (!write(sink, head.data(), head.size()) ||
        !write(sink, document.bin.data(), document.bin.size())) {
        return ContainerStatus::writeFailed;
    }
    return ContainerStatus::written;
}

ContainerStatus writeGltfJson(GltfDocument& document, OutputSink sink) {
    constexpr std::string_view kUri = "data:application/octet-stream;base64,";
    // Without a buffer the JSON is written whole with a newline, and no URI is set.
    if (document.bin.empty()) {
        std::string json = dumpJson(document);
        json.push_back('\n');
        return write(sink, json.data(), json.size()) ? ContainerStatus::written
                                                     : ContainerStatus::writeFailed;
    }
    // The buffer is the JSON's last key and its URI the buffer's last, so the
    // JSON ends with the URI's opening, and the base64 goes between it and
    // the closing "}]}: it is encoded piece by piece, never held whole.
    document.json["buffers"][0]["uri"] = std::string(kUri);
    const std::string json = dumpJson(document);
    constexpr std::string_view kEnd = "\"}]}";
    // cut is only used once the size test on the next line has passed.
    const std::size_t cut = json.size() - kEnd.size();
    // The dump must end with the URI prefix then the closing quote and brackets; otherwise the
    // splice point is unknown and writeFailed is returned.
    if (json.size() < kEnd.size() + kUri.size() || json.compare(cut, kEnd.size(), kEnd) != 0 ||
        json.compare(cut - kUri.size(), kUri.size(), kUri) != 0) {
        return ContainerStatus::writeFailed;
    }
    if (!write(sink, json.data(), cut)) {
        return ContainerStatus::writeFailed;
    }
    // Pieces are multiples of 3 bytes, so only the last one can carry padding and the pieces join
    // into one valid base64 string; each full piece encodes to 262144 characters.
    constexpr std::size_t kPieceBytes = std::size_t{3} * 65536;
    const std::vector<std::uint8_t>& bin = document.bin;
    std::string piece;
    for (std::size_t at = 0; at < bin.size(); at += kPieceBytes) {
        piece.clear();
        base64Append(piece, std::span(bin).subspan(at, std::min(kPieceBytes, bin.size() - at)));
        if (!write(sink, piece.data(), piece.size())) {
            return ContainerStatus::writeFailed;
        }
    }
    // Closes the URI string, the buffer object, the buffers array and the root object.
    const std::string end = std::string(kEnd) + "\n";
    return write(sink, end.data(), end.size()) ? ContainerStatus::written
                                               : ContainerStatus::writeFailed;
}

}  // namespace grelvin::exporter
