/*
 * Turns an Inspection into the text a person reads. It prints the path and the header's magic
 * bytes, then, only when the magic is valid, the three stored strings, a fixed-width table of the
 * listed chunks, where the walk ended, a store summary and the findings. Every report closes with
 * the verdict line. Each stored byte string goes through quoted, and the table columns are aligned
 * by padded and idColumn.
 */
#include "inspector/text_report.h"

#include <cstdio>

#include "model/escaped_byte.h"
#include "model/latin1_text.h"

namespace grelvin::inspector {

namespace {

// After a count of chunks or findings: whether the report lists them all.
std::string listedPart(std::uint64_t count, std::size_t listed) {
    // Empty when every item was listed; a count of 120 with 100 listed gives ", the first 100
    // listed".
    return count > listed ? ", the first " + std::to_string(listed) + " listed" : "";
}

// Stored text for a terminal: control bytes and the quote as \xNN, bytes
// from 0x80 up as the characters U+0080 to U+00FF.
std::string quoted(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so stored bytes that spell \x41 cannot be mistaken for
        // an escape the report made.
        if (isControlByte(byte) || c == '"' || c == '\\') {
            char escape[kHexEscapeSize];
            writeHexEscape(byte, escape);
            text.append(escape, kHexEscapeSize);
        } else {
            // One byte at a time: below 0x80 it is kept as is, and from 0x80 up it becomes two
            // UTF-8 bytes, so 0xE9 gives C3 A9.
            text += utf8FromLatin1(std::string_view(&c, 1));
        }
    }
    return text + "\"";
}

// Right-aligns the text in `width` columns; longer text is returned whole, pushing later columns
// right rather than being cut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

// Bytes 0x21 to 0x7E are kept as they are and any other byte, the space included, becomes \xNN.
// The result is padded with spaces to at least four characters, and an escape makes the column
// wider than that.
std::string idColumn(ChunkId id) {
    std::string text;
    for (const char c : chunkIdBytes(id)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x21 && byte <= 0x7E) {
            text.push_back(c);
        } else {
            char escape[kHexEscapeSize];
            writeHexEscape(byte, escape);
            text.append(escape, kHexEscapeSize);
        }
    }
    return text.size() < 4 ? text + std::string(4 - text.size(), ' ') : text;
}

void storeSection(std::string& out, const ModelStore& store) {
    out += "  store\n";
    out += "    vertices " + std::to_string(store.vertexCount) + ", mesh faces " +
           std::to_string(store.meshFaceCount) + ", parts " + std::to_string(store.partCount) +
           ", group limit " + std::to_string(store.groupLimit) + "\n";
    out += "    collision points " + std::to_string(store.collisionPointCount) +
           ", collision faces " + std::to_string(store.collisionFaceCount) + ", hit boxes " +
           std::to_string(store.hitBoxCount) + "\n";
    for (std::size_t g = 0; g < kTextureGroupCount; ++g) {
        const TextureGroup& group = store.textureGroups[g];
        // A group with neither textures nor a name is left out of the summary.
        if (group.textureCount == 0 && group.name.empty()) {
            continue;
        }
        out += "    group ";
        // The letter comes from the index: group 0 is A and group 25 is Z.
        out.push_back(static_cast<char>('A' + g));
        out += ' ';
        out += quoted(group.name);
        out += ": " + std::to_string(group.textureCount) +
               (group.textureCount == 1 ? " texture" : " textures");
        for (std::size_t t = 0; t < group.textures.size(); ++t) {
            out += t == 0 ? " " : ", ";
            out += quoted(group.textures[t].name);
        }
        out += "\n";
    }
    // Clamping keeps at() inside the table: a count of zero or less lists nothing, and a count
    // past the table lists only the stored boxes.
    const std::size_t hitBoxes = clampCount(store.hitBoxCount, store.hitBoxes);
    if (hitBoxes > 0) {
        out += "    hit-box names";
        for (std::size_t j = 0; j < hitBoxes; ++j) {
            out += j == 0 ? " " : ", ";
            out += quoted(store.hitBoxes.at(j).name);
        }
        out += "\n";
    }
}

}  // namespace

std::string_view verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::intact:
            return "intact";
        case Verdict::damaged:
            return "damaged but convertible";
        case Verdict::notAModel:
            return "not a model";
    }
    // Reached only for a value outside the three enumerators, which the switch does not cover.
    return "unknown";
}

std::string textReport(std::string_view path, const Inspection& inspection) {
    std::string out(path);
    out += "\n";
    const auto& magic = inspection.header.bytes;
    // Only bytes the file actually had are shown as magic, so a 3-byte file shows 3 of the 8.
    std::string magicBytes(reinterpret_cast<const char*>(magic.data()),
                           std::min<std::size_t>(8, inspection.fileSize));
    out += "  header     magic " + quoted(magicBytes) +
           (inspection.magicValid ? " (valid)" : " (not 1FFE0FNI followed by a zero byte)") +
           ", firstChunkOffset " + std::to_string(firstChunkOffset(inspection.header)) + ", " +
           std::to_string(inspection.fileSize) + " bytes\n";
    // Without valid magic the store is never dereferenced, and the report ends after the header.
    if (!inspection.magicValid) {
        out += "  verdict    " + std::string(verdictName(inspection.verdict())) + "\n";
        return out;
    }
    const ModelStore& store = *inspection.store;
    out += "  objectName " + quoted(store.objectName) + "\n";
    out += "  infoString " + quoted(store.infoString) + "\n";
    out += "  authorName " + quoted(store.authorName) + "\n";
    out += "  chunks     " + std::to_string(inspection.chunks.size()) +
           listedPart(inspection.chunks.size(), listedChunks(inspection).size()) + "\n";
    // The rows come from listedChunks, which may hold fewer than chunks, as the count line states.
    if (!inspection.chunks.empty()) {
        out += "    position  id          size  handler              bytes read\n";
    }
    for (const ChunkRecord& chunk : listedChunks(inspection)) {
        std::string name(handlerName(chunk));
        // Names are padded to 19 characters so that the bytes-read column lines up; a longer name
        // is kept whole.
        name.resize(std::max<std::size_t>(name.size(), 19), ' ');
        out += "    " + padded(std::to_string(chunk.position), 8) + "  " +
               idColumn(chunk.header.id) + "  " + padded(std::to_string(chunk.header.size), 10) +
               "  " + name + "  " + padded(std::to_string(chunk.bytesRead), 10) + "\n";
    }
    out += "  walk ended at " + std::to_string(inspection.endPosition) + ": " +
           std::string(walkEndName(inspection.walkEnd)) + "\n";
    storeSection(out, store);
    if (inspection.findingCount == 0) {
        out += "  findings   none\n";
    } else {
        // findingCount can exceed the stored findings, so listedPart reports how many of them
        // follow.
        out += "  findings   " + std::to_string(inspection.findingCount) +
               listedPart(inspection.findingCount, inspection.findings.size()) + "\n";
        for (const Finding& finding : inspection.findings) {
            out += "    at " + padded(std::to_string(finding.position), 8) + "  " +
                   std::string(finding.kind) + ": " + finding.detail + "\n";
        }
    }
    out += "  verdict    " + std::string(verdictName(inspection.verdict())) + "\n";
    return out;
}

std::string unreadableTextReport(std::string_view path, long errorCode, Unreadable why) {
    std::string out(path);
    // No Inspection exists here, so the status is printed as given and the verdict is the fixed
    // word "unreadable" rather than a verdictName value.
    out += why == Unreadable::outOfMemory ? "\n  not enough memory to inspect the file (status "
                                          : "\n  cannot open or read the file (status ";
    out += std::to_string(errorCode) + ")\n";
    out += "  verdict    unreadable\n";
    return out;
}

}  // namespace grelvin::inspector
