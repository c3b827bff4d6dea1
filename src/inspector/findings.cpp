// Damage is found by looking at the bytes again: the reader decides what to
// do with a damaged file silently, so the inspector re-reads each chunk's
// counts and strings by the same layouts and compares them with what the
// file holds, what the walk did and what reached the store.
#include "inspector/findings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "model/model_objects.h"

namespace grelvin::inspector {

namespace {

constexpr std::int64_t kChunkHeaderSize = 12;
constexpr std::int64_t kFirstChunkOffsetField = 12;  // in the file header
constexpr std::size_t kGroupNameCharacters = 63;
constexpr std::size_t kPartNameBytes = 64;

// The file's bytes, where bytes past the end read as zero, as the reader's
// integers do.
struct ByteView {
    std::span<const std::uint8_t> image;

    std::uint64_t size() const { return image.size(); }
    std::uint8_t at(std::uint64_t position) const {
        return position < image.size() ? image[static_cast<std::size_t>(position)] : 0;
    }
    std::uint16_t u16(std::uint64_t position) const {
        return static_cast<std::uint16_t>(at(position) | at(position + 1) << 8U);
    }
    std::int32_t i32(std::uint64_t position) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(at(position)) |
                                         static_cast<std::uint32_t>(at(position + 1)) << 8U |
                                         static_cast<std::uint32_t>(at(position + 2)) << 16U |
                                         static_cast<std::uint32_t>(at(position + 3)) << 24U);
    }
};

// A string of 16-bit units as the reader reads it: up to the first unit
// whose low byte is zero, or to the end of the file.
struct ScannedString {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t length = 0;
    bool endedByEof = false;
    bool deliveredNothing = false;  // its first read met the end of the file
};

ScannedString scanWideString(const ByteView& bytes, std::uint64_t position) {
    ScannedString text;
    text.start = position;
    text.deliveredNothing = position >= bytes.size();
    for (;;) {
        if (position >= bytes.size()) {
            text.endedByEof = true;
            break;
        }
        const std::uint64_t delivered = bytes.size() - position < 2 ? 1 : 2;
        const std::uint8_t low = bytes.at(position);
        position += delivered;
        if (low == 0) {
            break;
        }
        ++text.length;
    }
    text.end = position;
    return text;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}
std::string unsignedNumber(std::uint64_t value) {
    return std::to_string(value);
}

// An id for a sentence: its characters, with ? for bytes outside 0x20 to 0x7E.
std::string idText(ChunkId id) {
    std::string text = chunkIdBytes(id);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            c = '?';
        }
    }
    return text;
}

std::int64_t positive(std::int64_t count) {
    return count > 0 ? count : 0;
}

// The first `rows` rows of a table of index triples that name an entry
// outside 0 to `entries` - 1: how many, and the first of them.
struct RowsOutside {
    std::uint64_t count = 0;
    std::size_t first = 0;
};

template <typename Record>
RowsOutside rowsOutside(const Table<Record>& table, std::size_t rows, std::int64_t entries) {
    RowsOutside outside;
    for (std::size_t j = 0; j < rows; ++j) {
        const auto& indices = table.at(j).indices;
        if (std::none_of(indices.begin(), indices.end(),
                         [entries](std::int64_t index) { return index < 0 || index >= entries; })) {
            continue;
        }
        if (outside.count == 0) {
            outside.first = j;
        }
        ++outside.count;
    }
    return outside;
}

struct Examiner {
    ByteView bytes;
    Inspection& inspection;
    std::vector<Finding>& findings;

    // What later checks of the store need to point at the file.
    std::array<std::int64_t, kPartCapacity> partPositions{};
    // The triangle and collision face tables of the last ARC0 and COLO, and
    // those chunks, whose counts the store's tables answer to.
    std::int64_t trianglesStart = -1;
    std::int64_t trianglesChunk = -1;
    std::int64_t collisionFacesStart = -1;
    std::int64_t collisionFacesChunk = -1;
    std::int64_t vertexChunk = -1;
    std::int64_t arc0Chunk = -1;
    std::int64_t coloChunk = -1;
    std::int64_t smhpChunk = -1;
    std::array<std::int64_t, kTextureGroupCount> groupChunks{};

    Examiner(std::span<const std::uint8_t> image, Inspection& target)
        : bytes{image}, inspection(target), findings(target.findings) {
        partPositions.fill(-1);
        groupChunks.fill(-1);
    }

    // Findings are kept up to twice `listed`; then the first `listed` by
    // position stay and `cutoff` is the position of the last of them. A
    // later finding at or past the cutoff can never be among the first
    // `listed`, and is only counted. The sorts are stable, so findings at
    // one position stay in the order they were found.
    std::size_t listed = kMaxListed;
    std::int64_t cutoff = std::numeric_limits<std::int64_t>::max();

    void add(std::string_view kind, std::int64_t position, std::string detail) {
        ++inspection.findingCount;
        if (position >= cutoff) {
            return;
        }
        findings.push_back({kind, position, std::move(detail)});
        if (findings.size() >= 2 * listed) {
            keepFirstListed();
            cutoff = findings.back().position;
        }
    }

    void keepFirstListed() {
        std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
            return a.position < b.position;
        });
        if (findings.size() > listed) {
            findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(listed), findings.end());
        }
    }

    std::string fileEnd() const { return "the file ends at " + unsignedNumber(bytes.size()); }

    void negativeCount(const ChunkRecord& chunk, std::string_view what, std::int64_t value) {
        if (value < 0) {
            add(kind::kNegativeCount, chunk.position,
                idText(chunk.header.id) + " gives " + std::string(what) + " as " + number(value));
        }
    }

    void beyondCapacity(const ChunkRecord& chunk, std::string_view what, std::int64_t value,
                        std::size_t capacity) {
        if (value > static_cast<std::int64_t>(capacity)) {
            add(kind::kCountBeyondCapacity, chunk.position,
                idText(chunk.header.id) + " gives " + number(value) + " " + std::string(what) +
                    ", beyond the table's nominal " + unsignedNumber(capacity));
        }
    }

    void cutString(const ScannedString& text, std::string_view what) {
        if (text.endedByEof && !text.deliveredNothing) {
            add(kind::kStringEndedByEof, static_cast<std::int64_t>(text.start),
                std::string(what) + " has no terminator: " + fileEnd());
        }
    }

    void repeated(const ChunkRecord& chunk, std::int64_t& first, std::string_view what) {
        if (first >= 0) {
            add(kind::kRepeatedChunk, chunk.position,
                idText(chunk.header.id) + " replaces the " + std::string(what) +
                    " of the chunk at " + number(first) +
                    "; records beyond its own count keep the earlier data");
        } else {
            first = chunk.position;
        }
    }

    ChunkExtent vertices(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        const std::uint16_t count = bytes.u16(p + 2);
        const std::uint64_t indexAt = p + 4 + 32ULL * count;
        const std::uint16_t indices = bytes.u16(indexAt);
        const std::uint64_t end = indexAt + 2 + 6ULL * (indices / 3U) + 18;
        if (report) {
            repeated(chunk, vertexChunk, "vertices");
            if (end > bytes.size()) {
                add(kind::kRecordsNotDelivered, chunk.position,
                    idText(chunk.header.id) + " promises " + number(count) + " vertices and " +
                        number(indices / 3) + " index triples, read up to " + unsignedNumber(end) +
                        "; " + fileEnd());
            }
        }
        return {std::min(end, bytes.size()), end > bytes.size()};
    }

    ChunkExtent triangles(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        const std::int32_t firstSkipped = bytes.i32(p + 40);
        const std::int32_t corners = bytes.i32(p + 44);
        const std::int32_t parts = bytes.i32(p + 52);
        const std::int32_t thirdSkipped = bytes.i32(p + 56);
        const std::int32_t secondSkipped = bytes.i32(p + 64);
        const std::int64_t triangleCount = corners / 3;
        const std::uint64_t start = p + 80 +
                                    64ULL * static_cast<std::uint64_t>(positive(firstSkipped)) +
                                    16ULL * static_cast<std::uint64_t>(positive(secondSkipped)) +
                                    2ULL * static_cast<std::uint64_t>(positive(thirdSkipped));
        std::uint64_t q = start + 6ULL * static_cast<std::uint64_t>(positive(triangleCount));
        std::int64_t partsRead = 0;
        while (partsRead < parts && q < bytes.size()) {
            const std::uint8_t nameLength = bytes.at(q);
            if (report && partsRead < static_cast<std::int64_t>(kPartCapacity)) {
                partPositions[static_cast<std::size_t>(partsRead)] = static_cast<std::int64_t>(q);
                if (nameLength > kPartNameBytes) {
                    add(kind::kNameTruncated, static_cast<std::int64_t>(q),
                        "the name of part " + number(partsRead) + " has " + number(nameLength) +
                            " bytes; the first " + unsignedNumber(kPartNameBytes) + " are kept");
                }
            }
            q += 1 + nameLength + 24;
            ++partsRead;
        }
        const bool cut = q > bytes.size() || partsRead < parts;
        if (report) {
            repeated(chunk, arc0Chunk, "triangles and parts");
            trianglesStart = static_cast<std::int64_t>(start);
            trianglesChunk = chunk.position;
            negativeCount(chunk, "the corner count", corners);
            negativeCount(chunk, "the part count", parts);
            negativeCount(chunk, "the count of 64-byte records", firstSkipped);
            negativeCount(chunk, "the count of 16-byte records", secondSkipped);
            negativeCount(chunk, "the count of 2-byte values", thirdSkipped);
            beyondCapacity(chunk, "triangles", triangleCount, kFaceCapacity);
            beyondCapacity(chunk, "parts", parts, kPartCapacity);
            if (cut) {
                add(kind::kRecordsNotDelivered, chunk.position,
                    idText(chunk.header.id) + " promises " + number(triangleCount) +
                        " triangles from " + unsignedNumber(start) + " and " + number(parts) +
                        " parts, of which " + number(partsRead) + " begin in the file; " +
                        fileEnd());
            }
        }
        return {std::min(q, bytes.size()), cut};
    }

    ChunkExtent textureGroup(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        const ScannedString name = scanWideString(bytes, p);
        const std::uint16_t announced = bytes.u16(name.end);
        std::uint64_t q = name.end + 2;
        unsigned delivered = 0;
        std::vector<ScannedString> cutNames;
        for (; delivered < announced; ++delivered) {
            const ScannedString texture = scanWideString(bytes, q);
            if (texture.deliveredNothing) {
                break;
            }
            if (texture.endedByEof) {
                cutNames.push_back(texture);
            }
            q = texture.end;
        }
        const bool cut = q > bytes.size() || delivered < announced;
        if (report) {
            const unsigned letter = chunkLetterIndex(chunk.header.id);
            if (letter < kTextureGroupCount) {
                repeated(chunk, groupChunks[letter], "texture group");
            }
            if (name.length > kGroupNameCharacters) {
                add(kind::kNameTruncated, static_cast<std::int64_t>(p),
                    "the group name has " + unsignedNumber(name.length) +
                        " characters; the first " + unsignedNumber(kGroupNameCharacters) +
                        " are kept");
            }
            cutString(name, "the group name");
            for (const ScannedString& texture : cutNames) {
                cutString(texture, "a texture name");
            }
            if (delivered < announced) {
                add(kind::kRecordsNotDelivered, chunk.position,
                    idText(chunk.header.id) + " announces " + number(announced) +
                        " texture names; the file delivers " + number(delivered));
            }
        }
        return {std::min(q, bytes.size()), cut};
    }

    ChunkExtent collision(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        const std::int32_t points = bytes.i32(p + 4);
        const std::uint64_t facesAt = p + 8 + 12ULL * static_cast<std::uint64_t>(positive(points));
        const std::int32_t faces = bytes.i32(facesAt);
        const std::uint64_t end = facesAt + 4 + 6ULL * static_cast<std::uint64_t>(positive(faces));
        if (report) {
            repeated(chunk, coloChunk, "collision mesh");
            collisionFacesStart = static_cast<std::int64_t>(facesAt + 4);
            collisionFacesChunk = chunk.position;
            negativeCount(chunk, "the collision point count", points);
            negativeCount(chunk, "the collision face count", faces);
            beyondCapacity(chunk, "collision points", points, kCollisionPointCapacity);
            beyondCapacity(chunk, "collision faces", faces, kCollisionFaceCapacity);
            if (end > bytes.size()) {
                add(kind::kRecordsNotDelivered, chunk.position,
                    idText(chunk.header.id) + " promises " + number(points) + " points and " +
                        number(faces) + " faces, read up to " + unsignedNumber(end) + "; " +
                        fileEnd());
            }
        }
        return {std::min(end, bytes.size()), end > bytes.size()};
    }

    ChunkExtent hitBoxes(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        const std::uint16_t count = bytes.u16(p);
        std::uint64_t q = p + 2;
        unsigned delivered = 0;  // begun in the file
        unsigned whole = 0;      // matrix and terminated name in the file
        for (; delivered < count && q < bytes.size(); ++delivered) {
            // A name that starts at or past the end delivers nothing: the
            // file ended inside the matrix, and there is no name to speak of.
            const ScannedString name = scanWideString(bytes, q + 48);
            if (report && name.endedByEof && !name.deliveredNothing) {
                add(kind::kStringEndedByEof, static_cast<std::int64_t>(name.start),
                    "the name of hit box " + number(delivered) +
                        " has no terminator: " + fileEnd());
            }
            if (!name.endedByEof) {
                ++whole;
            }
            q = name.end;
        }
        const bool cut = q > bytes.size() || delivered < count;
        if (report) {
            repeated(chunk, smhpChunk, "hit boxes");
            beyondCapacity(chunk, "hit boxes", count, kHitBoxCapacity);
            if (whole < count) {
                add(kind::kRecordsNotDelivered, chunk.position,
                    idText(chunk.header.id) + " announces " + number(count) + " hit boxes; " +
                        number(whole) + (whole == 1 ? " lies" : " lie") + " whole in the file");
            }
        }
        return {std::min(q, bytes.size()), cut};
    }

    ChunkExtent discarded(const ChunkRecord& chunk, bool report) {
        const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
        std::uint64_t end = p;
        std::string promise;
        if (chunk.handler == readCherChunk) {
            end = p + 2;
            promise = "a 16-bit value";
        } else if (chunk.handler == readSmedChunk) {
            const std::int64_t records = static_cast<std::int64_t>(bytes.i32(p)) + 1;
            end = p + 4 + 10ULL * static_cast<std::uint64_t>(positive(records));
            if (report) {
                negativeCount(chunk, "the record count", records);
            }
            promise = number(records) + " record pairs";
        } else {
            const std::int64_t words = chunk.header.size / 4;
            end = p + 4ULL * static_cast<std::uint64_t>(positive(words));
            promise = number(words) + " words";
        }
        if (report && end > bytes.size()) {
            add(kind::kRecordsNotDelivered, chunk.position,
                idText(chunk.header.id) + " promises " + promise + ", read up to " +
                    unsignedNumber(end) + "; " + fileEnd());
        }
        return {std::min(end, bytes.size()), end > bytes.size()};
    }

    ChunkExtent examine(const ChunkRecord& chunk, bool report) {
        const ChunkHandler handler = chunk.handler;
        if (handler == readSmChunk) {
            return vertices(chunk, report);
        }
        if (handler == readArc0Chunk) {
            return triangles(chunk, report);
        }
        if (handler == readSkChunk) {
            return textureGroup(chunk, report);
        }
        if (handler == readColoChunk) {
            return collision(chunk, report);
        }
        if (handler == readSmhpChunk) {
            return hitBoxes(chunk, report);
        }
        if (handler == nullptr) {
            if (report) {
                add(kind::kUnknownId, chunk.position,
                    "the chunk table has no handler for " + idText(chunk.header.id) + "; its " +
                        number(chunk.header.size) + " bytes are stepped over");
            }
            const auto p = static_cast<std::uint64_t>(chunk.position + kChunkHeaderSize);
            return {std::min(p, bytes.size()), false};
        }
        return discarded(chunk, report);
    }

    void chunkBounds(const ChunkRecord& chunk) {
        const std::int32_t size = chunk.header.size;
        const std::int64_t next = nextChunkPosition(chunk);
        if (size < 0) {
            add(kind::kNegativeChunkSize, chunk.position,
                idText(chunk.header.id) + " gives its size as " + number(size) +
                    ", which sends the walk back to " + number(next));
        }
        if (next > static_cast<std::int64_t>(bytes.size()) || next < 0) {
            add(kind::kChunkOutsideFile, chunk.position,
                idText(chunk.header.id) + " of size " + number(size) + " reaches " + number(next) +
                    ", outside the file of " + unsignedNumber(bytes.size()) + " bytes");
        }
        if (chunk.handler != nullptr && size >= 0 &&
            static_cast<std::int64_t>(chunk.readEnd) > next) {
            add(kind::kReadPastChunkEnd, chunk.position,
                idText(chunk.header.id) + " of size " + number(size) + " ends at " + number(next) +
                    " but its handler read up to " + unsignedNumber(chunk.readEnd));
        }
    }

    void walkEnd() {
        const std::int64_t at = inspection.endPosition;
        const std::string where = inspection.chunks.empty()
                                      ? std::string("the header strings")
                                      : "the chunk at " + number(inspection.chunks.back().position);
        if (inspection.chunks.empty() && at > static_cast<std::int64_t>(bytes.size()) &&
            inspection.walkEnd != WalkEnd::positionOutOfRange) {
            add(kind::kChunkOutsideFile, at,
                "the first chunk offset points past the end of the file of " +
                    unsignedNumber(bytes.size()) + " bytes");
        }
        switch (inspection.walkEnd) {
            case WalkEnd::endOfFile:
                return;
            case WalkEnd::nothingDelivered:
                // Only early when there was more to walk: a last chunk cut by
                // the end of the file ends here in any case.
                if (at >= 0 && at < static_cast<std::int64_t>(bytes.size())) {
                    add(kind::kWalkEndedEarly,
                        inspection.chunks.empty() ? static_cast<std::int64_t>(inspection.stringsEnd)
                                                  : at,
                        "the last read of " + where + " delivered nothing: " + fileEnd());
                }
                return;
            case WalkEnd::headerCut:
                add(kind::kWalkEndedEarly, at, "a chunk header was cut short");
                add(kind::kChunkHeaderCut, at,
                    "12 header bytes wanted, " +
                        unsignedNumber(bytes.size() - static_cast<std::uint64_t>(at)) + " left");
                return;
            case WalkEnd::positionOutOfRange: {
                // The target is no file position: the finding names the field
                // that led there, the last chunk's header or the first chunk
                // offset.
                const std::string target =
                    "sends the walk to " + number(at) + ", outside 0 to 2^31 - 1";
                if (inspection.chunks.empty()) {
                    add(kind::kWalkEndedEarly, kFirstChunkOffsetField,
                        "the first chunk offset " + number(firstChunkOffset(inspection.header)) +
                            " " + target);
                    add(kind::kChunkOutsideFile, kFirstChunkOffsetField,
                        "the first chunk offset is out of range");
                } else {
                    const ChunkRecord& last = inspection.chunks.back();
                    add(kind::kWalkEndedEarly, last.position,
                        "the size " + number(last.header.size) + " of " + where + " " + target);
                }
                return;
            }
            case WalkEnd::revisit:
                add(kind::kWalkEndedEarly, at, "the walk came back to a chunk it had read");
                add(kind::kRevisit, at, where + " sends the walk back to " + number(at));
                return;
            case WalkEnd::readBudget:
                add(kind::kWalkEndedEarly, at, "the read budget was spent");
                add(kind::kReadBudgetSpent, at,
                    "the walk delivered more than 8 times the file's size plus 1 MiB");
                return;
        }
    }

    // Extents of the chunks by their sizes, and of the header with its
    // strings; a chunk that starts inside another overlaps it.
    void overlaps() {
        struct Extent {
            std::int64_t begin;
            std::int64_t end;
            std::size_t walkIndex;  // the header and strings come first
        };
        std::vector<Extent> extents;
        extents.reserve(inspection.chunks.size() + 1);
        extents.push_back({0, static_cast<std::int64_t>(inspection.stringsEnd), 0});
        for (std::size_t i = 0; i < inspection.chunks.size(); ++i) {
            const ChunkRecord& chunk = inspection.chunks[i];
            extents.push_back({chunk.position,
                               chunk.position + kChunkHeaderSize + positive(chunk.header.size),
                               i + 1});
        }
        // A walk mostly moves forward, so the extents are mostly in order
        // already; the sort, and its buffer as large as the table, is then
        // not needed.
        const auto byBegin = [](const Extent& a, const Extent& b) { return a.begin < b.begin; };
        if (!std::is_sorted(extents.begin(), extents.end(), byBegin)) {
            std::stable_sort(extents.begin(), extents.end(), byBegin);
        }
        const Extent* widest = nullptr;
        for (const Extent& extent : extents) {
            if (widest != nullptr && extent.begin < widest->end) {
                const std::string other =
                    widest->walkIndex == 0
                        ? std::string("the header strings, which end at ") + number(widest->end)
                        : "the chunk at " + number(widest->begin) + ", which ends at " +
                              number(widest->end);
                add(kind::kChunksOverlap, extent.begin, "the chunk starts inside " + other);
            }
            if (widest == nullptr || extent.end > widest->end) {
                widest = &extent;
            }
        }
    }

    // Bytes no read touched: outside the header, the strings, the chunk
    // headers and what each handler read.
    void untouched() {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> touched;
        touched.reserve(inspection.chunks.size() + 3);
        touched.emplace_back(0, std::min<std::uint64_t>(16, bytes.size()));
        touched.emplace_back(16, inspection.stringsEnd);
        // The header and what the handler read after it, as one range.
        for (const ChunkRecord& chunk : inspection.chunks) {
            const auto at = static_cast<std::uint64_t>(chunk.position);
            touched.emplace_back(at, std::max<std::uint64_t>(at + kChunkHeaderSize, chunk.readEnd));
        }
        if (inspection.walkEnd == WalkEnd::headerCut) {
            touched.emplace_back(static_cast<std::uint64_t>(inspection.endPosition), bytes.size());
        }
        if (!std::is_sorted(touched.begin(), touched.end())) {
            std::sort(touched.begin(), touched.end());
        }
        std::uint64_t covered = 0;
        auto gap = [&](std::uint64_t from, std::uint64_t to) {
            if (to > from) {
                add(kind::kUntouchedBytes, static_cast<std::int64_t>(from),
                    unsignedNumber(to - from) + " bytes up to " + unsignedNumber(to) +
                        " were never read");
            }
        };
        for (const auto& [begin, end] : touched) {
            if (end <= begin) {
                continue;
            }
            gap(covered, std::min(begin, bytes.size()));
            covered = std::max(covered, end);
        }
        gap(covered, bytes.size());
    }

    // Row `row` of a table of 6-byte rows from `start`, when it begins in the
    // file; else `chunk`, the chunk whose count the row answers to. Skipped
    // records or a large count can put the table far past the end, and rows
    // the last chunk did not deliver are those an earlier chunk left.
    std::int64_t rowPosition(std::int64_t start, std::size_t row, std::int64_t chunk) const {
        const std::int64_t at = start + 6 * static_cast<std::int64_t>(row);
        return at < static_cast<std::int64_t>(bytes.size()) ? at : chunk;
    }

    void parts() {
        const ModelStore& store = *inspection.store;
        const std::size_t limit = partLimit(store);
        const auto delivered = static_cast<std::int64_t>(store.faces.records.size());
        for (std::size_t p = 0; p < limit; ++p) {
            const Part& part = store.parts[p];
            const auto [first, last] = partFaceSpan(part);
            if (first >= 0 && last <= delivered && last >= first) {
                continue;
            }
            const std::int64_t at = partPositions[p] >= 0 ? partPositions[p] : arc0Chunk;
            add(kind::kPartRangeOutsideFaces, at,
                "part " + number(static_cast<std::int64_t>(p)) + " names faces " + number(first) +
                    " up to " + number(last) + "; the face table holds the " + number(delivered) +
                    " triangles the file delivered");
        }
    }

    void mappings() {
        const ModelStore& store = *inspection.store;
        const std::size_t rows = clampCount(store.meshFaceCount, store.faces);
        const auto vertexCount =
            static_cast<std::int64_t>(clampCount(store.vertexCount, store.vertices));
        const RowsOutside outside = rowsOutside(store.faces, rows, vertexCount);
        if (outside.count == 0) {
            return;
        }
        const std::int64_t at = trianglesStart >= 0 && outside.first < store.faces.records.size()
                                    ? rowPosition(trianglesStart, outside.first, trianglesChunk)
                                    : vertexChunk;
        add(kind::kMappingIndexOutsideVertices, at,
            unsignedNumber(outside.count) + " of " + unsignedNumber(rows) +
                " mapping rows name a vertex outside 0 to " + number(vertexCount - 1) +
                ", the first at face " + unsignedNumber(outside.first));
    }

    void collisionIndices() {
        const ModelStore& store = *inspection.store;
        if (store.collisionPointCount == 0) {
            return;
        }
        const std::size_t faces = clampCount(store.collisionFaceCount, store.collisionFaces);
        const auto points =
            static_cast<std::int64_t>(clampCount(store.collisionPointCount, store.collisionPoints));
        const RowsOutside outside = rowsOutside(store.collisionFaces, faces, points);
        if (outside.count == 0) {
            return;
        }
        const std::int64_t at =
            collisionFacesStart >= 0
                ? rowPosition(collisionFacesStart, outside.first, collisionFacesChunk)
                : coloChunk;
        add(kind::kCollisionIndexOutsidePoints, at,
            unsignedNumber(outside.count) + " of " + unsignedNumber(faces) +
                " collision faces name a point outside 0 to " + number(points - 1) +
                ", the first at face " + unsignedNumber(outside.first));
    }

    void headerStrings() {
        static constexpr std::string_view kNames[] = {"objectName", "infoString", "authorName"};
        std::uint64_t q = 16;
        for (const std::string_view name : kNames) {
            const ScannedString text = scanWideString(bytes, q);
            cutString(text, name);
            q = text.end;
        }
    }
};

}  // namespace

ChunkExtent chunkExtent(std::span<const std::uint8_t> image, const ChunkRecord& chunk) {
    Inspection scratch;
    Examiner examiner(image, scratch);
    return examiner.examine(chunk, false);
}

void findDamage(std::span<const std::uint8_t> image, Inspection& inspection,
                std::size_t listedFindings) {
    Examiner examiner(image, inspection);
    examiner.listed = std::max<std::size_t>(listedFindings, 1);
    examiner.headerStrings();
    for (const ChunkRecord& chunk : inspection.chunks) {
        examiner.examine(chunk, true);
        examiner.chunkBounds(chunk);
    }
    examiner.walkEnd();
    examiner.overlaps();
    examiner.untouched();
    examiner.parts();
    examiner.mappings();
    examiner.collisionIndices();
    examiner.keepFirstListed();
}

}  // namespace grelvin::inspector
