// Damage is found from what the reader reports as it reads: the decoders
// tell what each count promised, what the file delivered, where each string
// ended and why, and what a capacity or the end of the file cut; the walk
// tells where each chunk lies and where its reads stopped. Those, compared
// with each other and with what reached the store, are the findings. No byte
// of the file is read here.
#include "inspector/findings.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "model/model_objects.h"

namespace grelvin::inspector {

namespace {

// One slot for each RecordsKind, indexed by the kind's value, on the condition that
// fourByteRecords is the last enumerator of RecordsKind.
constexpr std::size_t kRecordsKinds = static_cast<std::size_t>(RecordsKind::fourByteRecords) + 1;

// Decimal text for sentences and values that may be negative; -3 gives "-3".
std::string number(std::int64_t value) {
    return std::to_string(value);
}
// For positions and sizes held as uint64, so a value above the int64 range prints in full rather
// than as a negative number.
std::string unsignedNumber(std::uint64_t value) {
    return std::to_string(value);
}

// An id for a sentence: its characters, with ? for bytes outside 0x20 to 0x7E.
std::string idText(ChunkId id) {
    // Every byte outside printable ASCII becomes ?, so a damaged id can put no control or high
    // byte into a finding's text; a zero byte shows as ?.
    std::string text = chunkIdBytes(id);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            c = '?';
        }
    }
    return text;
}

// Negative chunk sizes count as zero when an extent is built, so an extent never ends before its
// start plus the chunk header.
std::int64_t positive(std::int64_t count) {
    return count > 0 ? count : 0;
}

// Positions and counts above 2^63 cannot come from a file; they are held to
// the largest value a JSON integer of the report carries.
std::int64_t signedValue(std::uint64_t value) {
    // Values up to 2^63 - 1 pass unchanged; 2^64 - 1 becomes 2^63 - 1 rather than wrapping to -1.
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(value);
}

// The field's key, used as a finding's subject and, for the first three fields, as the word in the
// sentence itself; "string" is returned only for a value outside the listed enumerators.
std::string_view stringFieldName(StringField field) {
    switch (field) {
        case StringField::objectName:
            return "objectName";
        case StringField::infoString:
            return "infoString";
        case StringField::authorName:
            return "authorName";
        case StringField::groupName:
            return "groupName";
        case StringField::textureName:
            return "textureName";
        case StringField::hitBoxName:
            return "hitBoxName";
        case StringField::partName:
            return "partName";
    }
    return "string";
}

// The first `rows` rows of a table of index triples that name an entry
// outside 0 to `entries` - 1: how many, and the first of them.
struct RowsOutside {
    // Rows with at least one index outside the range; a row counts once however many of its
    // indices are outside.
    std::uint64_t count = 0;
    // Row number of the first such row; meaningful only when count is above 0.
    std::size_t first = 0;
};

// With entries 4, the rows {0,1,2}, {3,4,0} and {5,9,1} give count 2 and first 1. With entries 0,
// every index is outside, so every row counts. Callers pass a row count from clampCount, so at(j)
// stays inside the table.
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

// What the decoder of the chunk being read has reported so far.
struct ChunkReports {
    // Indexed by RecordsKind; a kind the chunk's decoder did not report keeps a default
    // RecordsReport, which has capacity 0 for beyondCapacity and the default count.
    std::array<RecordsReport, kRecordsKinds> records{};
    ChunkReport chunk;
    // Set only by chunkReported; false makes examine report the chunk as an unknown id and skip
    // its other checks.
    bool decoded = false;
    // Compared in hitBoxes with the announced count; a name cut by the end of the file does not
    // count.
    std::uint64_t wholeHitBoxes = 0;  // names ended by their terminator

    // The report for one kind; a kind not reported this chunk reads as its default.
    const RecordsReport& of(RecordsKind kind) const {
        return records[static_cast<std::size_t>(kind)];
    }
};

// The context of every observer callback: decoder reports collect in `current`, each walked chunk
// becomes a ChunkRecord and its findings, and after the walk the whole-file checks run. It holds
// references into `inspection`, so it must not outlive it.
struct Examiner {
    Inspection& inspection;
    std::vector<Finding>& findings;
    // Copied once at construction; every check against the end of the file uses this value.
    std::uint64_t bytesInFile = 0;
    // Reset after each walked chunk, so reports never carry from one chunk to the next.
    ChunkReports current;

    // What later checks of the store need to point at the file.
    std::array<std::int64_t, kPartCapacity> partPositions{};
    // The triangle and collision face tables of the last ARC0 and COLO, and
    // those chunks, whose counts the store's tables answer to.
    std::int64_t trianglesStart = -1;
    // Record size of the last ARC0's triangle table, used by rowPosition to turn a face row into a
    // file position.
    std::int64_t triangleSize = 0;
    // Position of the last ARC0, the fallback when a face row lies past the end of the file.
    std::int64_t trianglesChunk = -1;
    std::int64_t collisionFacesStart = -1;
    std::int64_t collisionFaceSize = 0;
    std::int64_t collisionFacesChunk = -1;
    // vertexChunk, arc0Chunk, coloChunk and smhpChunk are set through `repeated`, which writes
    // only while they are -1, so they hold the first chunk of each kind, while the table starts
    // above come from the last.
    std::int64_t vertexChunk = -1;
    std::int64_t arc0Chunk = -1;
    std::int64_t coloChunk = -1;
    std::int64_t smhpChunk = -1;
    // First chunk of each texture group letter, -1 while none has been seen.
    std::array<std::int64_t, kTextureGroupCount> groupChunks{};

    // -1 marks "none yet" for `repeated` and for the fallbacks of the checks after the walk.
    explicit Examiner(Inspection& target)
        : inspection(target), findings(target.findings), bytesInFile(target.fileSize) {
        partPositions.fill(-1);
        groupChunks.fill(-1);
    }

    // Findings are kept up to twice `listed`; then the first `listed` by
    // position stay and `cutoff` is the position of the last of them. A
    // later finding at or past the cutoff can never be among the first
    // `listed`, and is only counted. The sorts are stable, so findings at
    // one position stay in the order they were found.
    std::size_t listed = kMaxListed;
    // Starts at the largest value, so nothing is dropped until the first trim.
    std::int64_t cutoff = std::numeric_limits<std::int64_t>::max();

    // findingCount counts every finding, kept or dropped. Values beyond the capacity of
    // finding.values are dropped without notice. With listed 100, the 200th kept finding triggers
    // a trim to the first 100 by position, and cutoff becomes the position of the 100th.
    void add(std::string_view kind, std::int64_t position, std::string detail,
             std::string_view subject = {}, std::initializer_list<FindingValue> values = {}) {
        ++inspection.findingCount;
        // At a position equal to the cutoff, a later finding would sort after the kept one because
        // the sort is stable, so it could never be among the first `listed`.
        if (position >= cutoff) {
            return;
        }
        Finding& finding = findings.emplace_back();
        finding.kind = kind;
        finding.position = position;
        finding.detail = std::move(detail);
        finding.subject = subject;
        for (const FindingValue& value : values) {
            if (finding.valueCount < finding.values.size()) {
                finding.values[finding.valueCount++] = value;
            }
        }
        // Trimming only at twice `listed` means one sort for every `listed` additions, not one for
        // each finding.
        if (findings.size() >= 2 * listed) {
            keepFirstListed();
            // After the trim the list holds exactly `listed` findings, so its last element is the
            // listed-th by position.
            cutoff = findings.back().position;
        }
    }

    // Also called last in walkAndExamine, so the final list is sorted by position and holds at
    // most `listed` findings.
    void keepFirstListed() {
        std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
            return a.position < b.position;
        });
        if (findings.size() > listed) {
            findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(listed), findings.end());
        }
    }

    std::string fileEnd() const { return "the file ends at " + unsignedNumber(bytesInFile); }
    // The file size as a signed value for the JSON values of a finding.
    std::int64_t fileBytes() const { return static_cast<std::int64_t>(bytesInFile); }

    // Reports nothing for zero or positive counts; the finding is placed at the chunk's start.
    void negativeCount(const ChunkRecord& chunk, std::string_view what, std::string_view subject,
                       std::int64_t value) {
        if (value < 0) {
            add(kind::kNegativeCount, chunk.position,
                idText(chunk.header.id) + " gives " + std::string(what) + " as " + number(value),
                subject, {{"count", value}});
        }
    }

    // Capacity 0 means the table has no nominal capacity, so nothing is reported. A count of 300
    // against a capacity of 256 gives a finding.
    void beyondCapacity(const ChunkRecord& chunk, std::string_view what, std::string_view subject,
                        const RecordsReport& records) {
        if (records.capacity != 0 && records.count > signedValue(records.capacity)) {
            add(kind::kCountBeyondCapacity, chunk.position,
                idText(chunk.header.id) + " gives " + number(records.count) + " " +
                    std::string(what) + ", beyond the table's nominal " +
                    unsignedNumber(records.capacity),
                subject, {{"count", records.count}, {"capacity", signedValue(records.capacity)}});
        }
    }

    // `first` keeps the first chunk of the kind and is never moved, so with chunks of one kind at
    // 100, 500 and 900, the findings at 500 and at 900 both name 100 as earlier.
    void repeated(const ChunkRecord& chunk, std::int64_t& first, std::string_view what,
                  std::string_view subject) {
        if (first >= 0) {
            add(kind::kRepeatedChunk, chunk.position,
                idText(chunk.header.id) + " replaces the " + std::string(what) +
                    " of the chunk at " + number(first) +
                    "; records beyond its own count keep the earlier data",
                subject, {{"earlier", first}});
        } else {
            first = chunk.position;
        }
    }

    // Every "promised but not delivered" finding is placed at the chunk's start, not where the
    // reading stopped.
    void notDelivered(const ChunkRecord& chunk, std::string detail, std::string_view subject,
                      std::initializer_list<FindingValue> values) {
        add(kind::kRecordsNotDelivered, chunk.position, std::move(detail), subject, values);
    }

    // A string as its decoder reported it: cut by a capacity, cut by the end
    // of the file.
    void stringRead(const StringReport& text) {
        const auto start = signedValue(text.start);
        const std::string_view subject = stringFieldName(text.field);
        const auto index = static_cast<std::int64_t>(text.index);
        const auto length = signedValue(text.length);
        const auto kept = signedValue(text.kept);
        std::string what;
        // Group and part names are also checked for truncation. Hit box names feed the whole-name
        // count. Part names return early, so a part name cut by the end of the file gives no
        // end-of-file finding.
        switch (text.field) {
            case StringField::objectName:
            case StringField::infoString:
            case StringField::authorName:
                what = subject;
                break;
            case StringField::groupName:
                what = "the group name";
                // Compares the raw unsigned values, so the clamping above cannot hide a
                // truncation.
                if (text.length > text.kept) {
                    add(kind::kNameTruncated, start,
                        "the group name has " + number(length) + " characters; the first " +
                            number(kept) + " are kept",
                        subject, {{"length", length}, {"kept", kept}});
                }
                break;
            case StringField::textureName:
                what = "a texture name";
                break;
            case StringField::hitBoxName:
                what = "the name of hit box " + number(index);
                if (text.ended == StringEnd::terminator) {
                    ++current.wholeHitBoxes;
                }
                break;
            case StringField::partName:
                // Remembers where each part's name starts for parts(); an index beyond
                // partPositions is not kept, and that part's finding falls back to the first ARC0.
                if (text.index < partPositions.size()) {
                    partPositions[text.index] = start;
                }
                if (text.length > text.kept) {
                    add(kind::kNameTruncated, start,
                        "the name of part " + number(index) + " has " + number(length) +
                            " bytes; the first " + number(kept) + " are kept",
                        subject, {{"index", index}, {"length", length}, {"kept", kept}});
                }
                return;
        }
        // Only fields that reach here give this finding; `what` was set for each of them above.
        if (text.ended == StringEnd::endOfFile) {
            add(kind::kStringEndedByEof, start, what + " has no terminator: " + fileEnd(), subject,
                {{"index", index},
                 {"length", length},
                 {"end", signedValue(text.end)},
                 {"fileSize", fileBytes()}});
        }
    }

    // The vertex chunk has no negative-count or capacity check here; only a cut read is reported,
    // with both promised counts.
    void vertices(const ChunkRecord& chunk) {
        const RecordsReport& vertexRecords = current.of(RecordsKind::vertices);
        const RecordsReport& triples = current.of(RecordsKind::indexTriples);
        repeated(chunk, vertexChunk, "vertices", "vertices");
        if (current.chunk.cut) {
            notDelivered(chunk,
                         idText(chunk.header.id) + " promises " + number(vertexRecords.count) +
                             " vertices and " + number(triples.count) +
                             " index triples, read up to " + unsignedNumber(current.chunk.end) +
                             "; " + fileEnd(),
                         "vertices",
                         {{"vertices", vertexRecords.count},
                          {"indexTriples", triples.count},
                          {"end", signedValue(current.chunk.end)},
                          {"fileSize", fileBytes()}});
        }
    }

    // The table start, record size and chunk are overwritten by each ARC0, so the checks of the
    // store after the walk point into the last such chunk's table.
    void triangles(const ChunkRecord& chunk) {
        const RecordsReport& triangleRecords = current.of(RecordsKind::triangles);
        const RecordsReport& partRecords = current.of(RecordsKind::parts);
        repeated(chunk, arc0Chunk, "triangles and parts", "triangles");
        trianglesStart = signedValue(triangleRecords.start);
        triangleSize = triangleRecords.recordSize;
        trianglesChunk = chunk.position;
        negativeCount(chunk, "the corner count", "cornerCount", triangleRecords.given);
        negativeCount(chunk, "the part count", "partCount", partRecords.given);
        negativeCount(chunk, "the count of 64-byte records", "skipped64Count",
                      current.of(RecordsKind::skipped64).given);
        negativeCount(chunk, "the count of 16-byte records", "skipped16Count",
                      current.of(RecordsKind::skipped16).given);
        negativeCount(chunk, "the count of 2-byte values", "skipped2Count",
                      current.of(RecordsKind::skipped2).given);
        beyondCapacity(chunk, "triangles", "triangles", triangleRecords);
        beyondCapacity(chunk, "parts", "parts", partRecords);
        if (current.chunk.cut) {
            // Parts the decoder delivered, given in the sentence as parts that begin in the file.
            const auto partsBegun = signedValue(partRecords.delivered);
            notDelivered(chunk,
                         idText(chunk.header.id) + " promises " + number(triangleRecords.count) +
                             " triangles from " + unsignedNumber(triangleRecords.start) + " and " +
                             number(partRecords.count) + " parts, of which " + number(partsBegun) +
                             " begin in the file; " + fileEnd(),
                         "triangles",
                         {{"triangles", triangleRecords.count},
                          {"parts", partRecords.count},
                          {"partsDelivered", partsBegun},
                          {"fileSize", fileBytes()}});
        }
    }

    void textureGroup(const ChunkRecord& chunk) {
        // An id whose letter falls outside the texture groups gets no repeat check, though its
        // names are still checked.
        const unsigned letter = chunkLetterIndex(chunk.header.id);
        if (letter < kTextureGroupCount) {
            repeated(chunk, groupChunks[letter], "texture group", "textureGroup");
        }
        const RecordsReport& names = current.of(RecordsKind::textureNames);
        const auto delivered = signedValue(names.delivered);
        // A negative announced count is never above `delivered`, so it gives no finding.
        if (delivered < names.count) {
            notDelivered(chunk,
                         idText(chunk.header.id) + " announces " + number(names.count) +
                             " texture names; the file delivers " + number(delivered),
                         "textureNames", {{"count", names.count}, {"delivered", delivered}});
        }
    }

    // Like triangles: the face table of the last COLO is kept for collisionIndices, and the first
    // COLO is kept for repeats and fallbacks.
    void collision(const ChunkRecord& chunk) {
        const RecordsReport& points = current.of(RecordsKind::collisionPoints);
        const RecordsReport& faces = current.of(RecordsKind::collisionFaces);
        repeated(chunk, coloChunk, "collision mesh", "collisionMesh");
        collisionFacesStart = signedValue(faces.start);
        collisionFaceSize = faces.recordSize;
        collisionFacesChunk = chunk.position;
        negativeCount(chunk, "the collision point count", "collisionPointCount", points.given);
        negativeCount(chunk, "the collision face count", "collisionFaceCount", faces.given);
        beyondCapacity(chunk, "collision points", "collisionPoints", points);
        beyondCapacity(chunk, "collision faces", "collisionFaces", faces);
        if (current.chunk.cut) {
            notDelivered(chunk,
                         idText(chunk.header.id) + " promises " + number(points.count) +
                             " points and " + number(faces.count) + " faces, read up to " +
                             unsignedNumber(current.chunk.end) + "; " + fileEnd(),
                         "collisionMesh",
                         {{"points", points.count},
                          {"faces", faces.count},
                          {"end", signedValue(current.chunk.end)},
                          {"fileSize", fileBytes()}});
        }
    }

    // With 5 announced boxes and 3 names ended by their terminator, the finding says "3 lie whole
    // in the file".
    void hitBoxes(const ChunkRecord& chunk) {
        const RecordsReport& boxes = current.of(RecordsKind::hitBoxes);
        repeated(chunk, smhpChunk, "hit boxes", "hitBoxes");
        beyondCapacity(chunk, "hit boxes", "hitBoxes", boxes);
        const auto whole = signedValue(current.wholeHitBoxes);
        if (whole < boxes.count) {
            notDelivered(chunk,
                         idText(chunk.header.id) + " announces " + number(boxes.count) +
                             " hit boxes; " + number(whole) + (whole == 1 ? " lies" : " lie") +
                             " whole in the file",
                         "hitBoxes", {{"count", boxes.count}, {"whole", whole}});
        }
    }

    // The promise text and the count depend on the decoder kind; only the record-pair form checks
    // its count for a negative value.
    void discarded(const ChunkRecord& chunk) {
        std::string promise;
        std::string_view subject;
        std::int64_t count = 0;
        switch (current.chunk.kind) {
            case ChunkKind::discardedValue:
                promise = "a 16-bit value";
                subject = "value";
                count = 1;
                break;
            case ChunkKind::discardedRecords:
                count = current.of(RecordsKind::sixByteRecords).count;
                negativeCount(chunk, "the record count", "recordCount", count);
                promise = number(count) + " record pairs";
                subject = "recordPairs";
                break;
            // Reached from examine only for discardedWords.
            default:
                count = current.of(RecordsKind::words).count;
                promise = number(count) + " words";
                subject = "words";
                break;
        }
        if (current.chunk.cut) {
            notDelivered(chunk,
                         idText(chunk.header.id) + " promises " + promise + ", read up to " +
                             unsignedNumber(current.chunk.end) + "; " + fileEnd(),
                         subject,
                         {{"count", count},
                          {"end", signedValue(current.chunk.end)},
                          {"fileSize", fileBytes()}});
        }
    }

    // The findings of one chunk, from what its decoder reported.
    void examine(const ChunkRecord& chunk) {
        // No decoder reported this chunk, so it gets only the unknown-id finding here; chunkBounds
        // still runs for it in chunkWalked.
        if (!current.decoded) {
            add(kind::kUnknownId, chunk.position,
                "the chunk table has no handler for " + idText(chunk.header.id) + "; its " +
                    number(chunk.header.size) + " bytes are stepped over",
                {}, {{"size", chunk.header.size}});
            return;
        }
        switch (current.chunk.kind) {
            case ChunkKind::vertices:
                vertices(chunk);
                return;
            case ChunkKind::trianglesAndParts:
                triangles(chunk);
                return;
            case ChunkKind::textureGroup:
                textureGroup(chunk);
                return;
            case ChunkKind::collisionMesh:
                collision(chunk);
                return;
            case ChunkKind::hitBoxes:
                hitBoxes(chunk);
                return;
            case ChunkKind::discardedWords:
            case ChunkKind::discardedValue:
            case ChunkKind::discardedRecords:
                discarded(chunk);
                return;
        }
    }

    // A chunk the walk has passed, its decoder's reports in `current`.
    void chunkWalked(const WalkedChunk& walked, const InputCursor& input) {
        ChunkRecord& chunk = inspection.chunks.emplace_back();
        chunk.position = walked.position;
        chunk.header = walked.header;
        chunk.handler = walked.handler;
        // Bytes the input delivered while this chunk was handled, as the difference of the running
        // totals.
        chunk.bytesRead = deliveredTotal(input) - walked.deliveredBefore;
        // Clamped to the file size, so a read past the end does not count as reaching beyond it.
        chunk.readEnd = std::min(readPosition(input), fileSize(input));
        chunk.lastReadCount = lastReadCount(input);
        chunk.decoded = current.decoded;
        chunk.decoder = current.chunk.kind;
        chunk.cut = current.decoded && current.chunk.cut;
        // A chunk no decoder reported is laid out as its header alone.
        chunk.layoutEnd = current.decoded
                              ? current.chunk.end
                              : static_cast<std::uint64_t>(walked.position + kChunkHeaderSize);
        examine(chunk);
        chunkBounds(chunk);
        current = ChunkReports{};
    }

    // Three independent checks, each of which may add a finding: a negative size, a next position
    // outside the file, and a handler that read past the position the size gives. The last check
    // is skipped for a negative size or when there is no handler.
    void chunkBounds(const ChunkRecord& chunk) {
        const std::int32_t size = chunk.header.size;
        const std::int64_t next = nextChunkPosition(chunk);
        if (size < 0) {
            add(kind::kNegativeChunkSize, chunk.position,
                idText(chunk.header.id) + " gives its size as " + number(size) +
                    ", which sends the walk back to " + number(next),
                {}, {{"size", size}, {"next", next}});
        }
        if (next > static_cast<std::int64_t>(bytesInFile) || next < 0) {
            add(kind::kChunkOutsideFile, chunk.position,
                idText(chunk.header.id) + " of size " + number(size) + " reaches " + number(next) +
                    ", outside the file of " + unsignedNumber(bytesInFile) + " bytes",
                {}, {{"size", size}, {"next", next}, {"fileSize", fileBytes()}});
        }
        if (chunk.handler != nullptr && size >= 0 &&
            static_cast<std::int64_t>(chunk.readEnd) > next) {
            add(kind::kReadPastChunkEnd, chunk.position,
                idText(chunk.header.id) + " of size " + number(size) + " ends at " + number(next) +
                    " but its handler read up to " + unsignedNumber(chunk.readEnd),
                {}, {{"size", size}, {"next", next}, {"readEnd", signedValue(chunk.readEnd)}});
        }
    }

    // Needs inspection.endPosition, which walkAndExamine sets before calling this.
    void walkEnd() {
        const std::int64_t at = inspection.endPosition;
        const std::string where = inspection.chunks.empty()
                                      ? std::string("the header strings")
                                      : "the chunk at " + number(inspection.chunks.back().position);
        // The chunk that sent the walk on, or the header strings' start.
        const std::int64_t from =
            inspection.chunks.empty() ? kFileHeaderSize : inspection.chunks.back().position;
        const std::string_view reason = walkEndKey(inspection.walkEnd);
        // A first chunk offset past the file's end with no chunk walked; the out-of-range case is
        // left to its own branch below.
        if (inspection.chunks.empty() && at > static_cast<std::int64_t>(bytesInFile) &&
            inspection.walkEnd != WalkEnd::positionOutOfRange) {
            add(kind::kChunkOutsideFile, at,
                "the first chunk offset points past the end of the file of " +
                    unsignedNumber(bytesInFile) + " bytes",
                "firstChunkOffset", {{"next", at}, {"fileSize", fileBytes()}});
        }
        switch (inspection.walkEnd) {
            case WalkEnd::endOfFile:
                return;
            case WalkEnd::nothingDelivered:
                // Only early when there was more to walk: a last chunk cut by
                // the end of the file ends here in any case.
                if (at >= 0 && at < static_cast<std::int64_t>(bytesInFile)) {
                    // With no chunk walked, the finding sits where the header strings end;
                    // otherwise it sits at the position the walk was sent to.
                    add(kind::kWalkEndedEarly,
                        inspection.chunks.empty() ? static_cast<std::int64_t>(inspection.stringsEnd)
                                                  : at,
                        "the last read of " + where + " delivered nothing: " + fileEnd(), reason,
                        {{"next", at}, {"fileSize", fileBytes()}});
                }
                return;
            case WalkEnd::headerCut: {
                // Bytes from the cut header's start to the end of the file, fewer than a whole
                // header.
                const std::int64_t left = fileBytes() - at;
                add(kind::kWalkEndedEarly, at, "a chunk header was cut short", reason);
                add(kind::kChunkHeaderCut, at,
                    number(kChunkHeaderSize) + " header bytes wanted, " + number(left) + " left",
                    {}, {{"wanted", kChunkHeaderSize}, {"left", left}});
                return;
            }
            case WalkEnd::positionOutOfRange: {
                // The target is no file position: the finding names the field
                // that led there, the last chunk's header or the first chunk
                // offset.
                const std::string target =
                    "sends the walk to " + number(at) + ", outside 0 to 2^31 - 1";
                if (inspection.chunks.empty()) {
                    // Placed at the first chunk offset field, since the target itself is no
                    // position in the file.
                    add(kind::kWalkEndedEarly, kFirstChunkOffsetField,
                        "the first chunk offset " + number(firstChunkOffset(inspection.header)) +
                            " " + target,
                        reason, {{"next", at}});
                    add(kind::kChunkOutsideFile, kFirstChunkOffsetField,
                        "the first chunk offset is out of range", "firstChunkOffset",
                        {{"next", at}});
                } else {
                    const ChunkRecord& last = inspection.chunks.back();
                    add(kind::kWalkEndedEarly, last.position,
                        "the size " + number(last.header.size) + " of " + where + " " + target,
                        reason, {{"size", last.header.size}, {"next", at}});
                }
                return;
            }
            case WalkEnd::revisit:
                // Two findings: the generic early end and the revisit naming the chunk that sent
                // the walk back.
                add(kind::kWalkEndedEarly, at, "the walk came back to a chunk it had read", reason);
                add(kind::kRevisit, at, where + " sends the walk back to " + number(at), {},
                    {{"from", from}, {"next", at}});
                return;
            case WalkEnd::readBudget:
                add(kind::kWalkEndedEarly, at, "the read budget was spent", reason);
                add(kind::kReadBudgetSpent, at,
                    "the walk delivered more than 8 times the file's size plus 1 MiB", {},
                    {{"fileSize", fileBytes()}});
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
        // The header and strings occupy index 0; at a tie in start the stable sort keeps them
        // ahead of a chunk.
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
                add(kind::kChunksOverlap, extent.begin, "the chunk starts inside " + other, {},
                    {{"otherStart", widest->begin}, {"otherEnd", widest->end}});
            }
            if (widest == nullptr || extent.end > widest->end) {
                // A pointer into `extents` stays valid, because the vector is not changed during
                // this loop.
                widest = &extent;
            }
        }
    }

    // Bytes no read touched: outside the header, the strings, the chunk
    // headers and what each handler read.
    void untouched() {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> touched;
        touched.reserve(inspection.chunks.size() + 3);
        const auto headerEnd = static_cast<std::uint64_t>(kFileHeaderSize);
        touched.emplace_back(0, std::min(headerEnd, bytesInFile));
        // When the file is shorter than the header, stringsEnd may lie before headerEnd; that
        // empty range is skipped below.
        touched.emplace_back(headerEnd, inspection.stringsEnd);
        // The header and what the handler read after it, as one range.
        for (const ChunkRecord& chunk : inspection.chunks) {
            const auto at = static_cast<std::uint64_t>(chunk.position);
            touched.emplace_back(at, std::max<std::uint64_t>(at + kChunkHeaderSize, chunk.readEnd));
        }
        if (inspection.walkEnd == WalkEnd::headerCut) {
            // A cut chunk header was read up to the end of the file, so those bytes count as
            // touched.
            touched.emplace_back(static_cast<std::uint64_t>(inspection.endPosition), bytesInFile);
        }
        // Pairs are ordered by start, then end, which the union below needs.
        if (!std::is_sorted(touched.begin(), touched.end())) {
            std::sort(touched.begin(), touched.end());
        }
        std::uint64_t covered = 0;
        auto gap = [&](std::uint64_t from, std::uint64_t to) {
            if (to > from) {
                add(kind::kUntouchedBytes, signedValue(from),
                    unsignedNumber(to - from) + " bytes up to " + unsignedNumber(to) +
                        " were never read",
                    {}, {{"bytes", signedValue(to - from)}, {"end", signedValue(to)}});
            }
        };
        for (const auto& [begin, end] : touched) {
            if (end <= begin) {
                continue;
            }
            // A range starting past the file's end is clamped, so no gap reaches beyond the file.
            gap(covered, std::min(begin, bytesInFile));
            covered = std::max(covered, end);
        }
        gap(covered, bytesInFile);
    }

    // Row `row` of a table of 6-byte rows from `start`, when it begins in the
    // file; else `chunk`, the chunk whose count the row answers to. Skipped
    // records or a large count can put the table far past the end, and rows
    // the last chunk did not deliver are those an earlier chunk left.
    std::int64_t rowPosition(std::int64_t start, std::int64_t rowSize, std::size_t row,
                             std::int64_t chunk) const {
        const std::int64_t at = start + rowSize * static_cast<std::int64_t>(row);
        return at < static_cast<std::int64_t>(bytesInFile) ? at : chunk;
    }

    // Each part's face span must lie within the faces delivered. With 10 faces, a span from 2 to
    // 10 passes and one from 8 to 12 is reported. The finding sits at the part's name or, failing
    // that, at the first ARC0.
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
                    " triangles the file delivered",
                "parts",
                {{"part", static_cast<std::int64_t>(p)},
                 {"first", first},
                 {"last", last},
                 {"faces", delivered}});
        }
    }

    // Face rows up to the mesh's face count, clamped to the table, are checked against the clamped
    // vertex count. The finding points at the first bad row in the last ARC0's table, or at the
    // first vertex chunk when no table start was reported or the row is past the records held.
    void mappings() {
        const ModelStore& store = *inspection.store;
        const std::size_t rows = clampCount(store.meshFaceCount, store.faces);
        const auto vertexCount =
            static_cast<std::int64_t>(clampCount(store.vertexCount, store.vertices));
        const RowsOutside outside = rowsOutside(store.faces, rows, vertexCount);
        if (outside.count == 0) {
            return;
        }
        const std::int64_t at =
            trianglesStart >= 0 && outside.first < store.faces.records.size()
                ? rowPosition(trianglesStart, triangleSize, outside.first, trianglesChunk)
                : vertexChunk;
        add(kind::kMappingIndexOutsideVertices, at,
            unsignedNumber(outside.count) + " of " + unsignedNumber(rows) +
                " mapping rows name a vertex outside 0 to " + number(vertexCount - 1) +
                ", the first at face " + unsignedNumber(outside.first),
            "triangles",
            {{"outside", signedValue(outside.count)},
             {"rows", signedValue(rows)},
             {"vertices", vertexCount},
             {"firstFace", signedValue(outside.first)}});
    }

    void collisionIndices() {
        const ModelStore& store = *inspection.store;
        // With no collision points there is nothing for the faces to index, so no check is made.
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
        // Unlike mappings, the row number is not compared with the records held before its
        // position is computed.
        const std::int64_t at = collisionFacesStart >= 0
                                    ? rowPosition(collisionFacesStart, collisionFaceSize,
                                                  outside.first, collisionFacesChunk)
                                    : coloChunk;
        add(kind::kCollisionIndexOutsidePoints, at,
            unsignedNumber(outside.count) + " of " + unsignedNumber(faces) +
                " collision faces name a point outside 0 to " + number(points - 1) +
                ", the first at face " + unsignedNumber(outside.first),
            "collisionFaces",
            {{"outside", signedValue(outside.count)},
             {"rows", signedValue(faces)},
             {"points", points},
             {"firstFace", signedValue(outside.first)}});
    }
};

// The slot for the report's kind is overwritten, so a second report of one kind in a chunk
// replaces the first.
void recordsReported(void* context, const RecordsReport& report) {
    static_cast<Examiner*>(context)->current.records[static_cast<std::size_t>(report.kind)] =
        report;
}

void stringReported(void* context, const StringReport& report) {
    static_cast<Examiner*>(context)->stringRead(report);
}

// Marks the chunk as decoded; examine and chunkWalked choose by the kind reported here.
void chunkReported(void* context, const ChunkReport& report) {
    auto& examiner = *static_cast<Examiner*>(context);
    examiner.current.chunk = report;
    examiner.current.decoded = true;
}

void chunkWalked(void* context, const WalkedChunk& walked, const InputCursor& input) {
    static_cast<Examiner*>(context)->chunkWalked(walked, input);
}

}  // namespace

// The layout end is clamped to the bytes of the image, together with whether the chunk's read was
// cut.
ChunkExtent chunkExtent(std::span<const std::uint8_t> image, const ChunkRecord& chunk) {
    return {std::min<std::uint64_t>(chunk.layoutEnd, image.size()), chunk.cut};
}

// Header strings are read first, then the chunks are walked with the same decoder observer. The
// checks of the walk's end, the extents and the store follow, and the findings are trimmed last.
void walkAndExamine(InputCursor& input, Inspection& inspection, std::size_t listedFindings) {
    Examiner examiner(inspection);
    // At least 1: with 0, add would trim on every finding, emptying the list and then reading its
    // last element.
    examiner.listed = std::max<std::size_t>(listedFindings, 1);
    ModelStore& store = *inspection.store;
    const DecodeObserver decoders{&examiner, recordsReported, stringReported, chunkReported};
    readHeaderStrings(input, store, &decoders);
    // Recorded before the walk, because overlaps and untouched measure the header strings' extent
    // from it.
    inspection.stringsEnd = std::min(readPosition(input), fileSize(input));

    const WalkObserver observer{&examiner, chunkWalked, &decoders};
    inspection.walkEnd = walkChunks(input, inspection.header, store, findChunkHandler, &observer);
    // Where the walk was sent next: after the first chunk offset when no chunk was walked, or
    // after the last chunk.
    inspection.endPosition = inspection.chunks.empty()
                                 ? kFileHeaderSize + firstChunkOffset(inspection.header)
                                 : nextChunkPosition(inspection.chunks.back());
    // walkEnd needs endPosition; parts, mappings and collisionIndices need the store the walk
    // filled and the table starts the chunks reported.
    examiner.walkEnd();
    examiner.overlaps();
    examiner.untouched();
    examiner.parts();
    examiner.mappings();
    examiner.collisionIndices();
    // The last trim leaves the findings sorted by position, at most `listed`, while findingCount
    // keeps the full total.
    examiner.keepFirstListed();
}

}  // namespace grelvin::inspector
