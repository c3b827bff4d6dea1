/*
 * Builds one JSON Lines record per file from an Inspection, with members kept in the order they
 * are set through ordered_json. jsonReport writes the file facts, then the listed chunks. When a
 * store exists it adds the walk end and a store summary, and it ends with the kept findings.
 * unreadableJsonReport writes the same leading members for a file that could not be read, with
 * empty lists. Stored strings become one code point per byte, and line dumps each record on a
 * single line.
 */
#include "inspector/json_report.h"

#include <nlohmann/json.hpp>

#include "model/latin1_text.h"

namespace grelvin::inspector {

namespace {

// Members in the order they are documented.
using Json = nlohmann::ordered_json;

Json text(std::string_view bytes) {
    return utf8FromLatin1(bytes);
}

std::string_view verdictMember(Verdict verdict) {
    switch (verdict) {
        case Verdict::intact:
            return "intact";
        case Verdict::damaged:
            return "damaged";
        case Verdict::notAModel:
            return "not-a-model";
    }
    return "not-a-model";
}

Json storeMember(const ModelStore& store) {
    Json textureCounts = Json::array();
    Json groups = Json::array();
    // Every group adds its count to textureCounts, so that array always has kTextureGroupCount
    // entries; only groups with a count or a name are listed in detail.
    for (std::size_t g = 0; g < kTextureGroupCount; ++g) {
        const TextureGroup& group = store.textureGroups[g];
        textureCounts.push_back(group.textureCount);
        if (group.textureCount == 0 && group.name.empty()) {
            continue;
        }
        Json names = Json::array();
        for (const TextureName& texture : group.textures) {
            names.push_back(text(texture.name));
        }
        // The letter is the group's index counted from A: group 2 is "C".
        groups.push_back({{"letter", std::string(1, static_cast<char>('A' + g))},
                          {"name", text(group.name)},
                          {"textures", std::move(names)}});
    }
    Json hitBoxNames = Json::array();
    // Names are taken only up to the count clampCount gives from the stored count and the hit-box
    // table.
    const std::size_t hitBoxes = clampCount(store.hitBoxCount, store.hitBoxes);
    for (std::size_t j = 0; j < hitBoxes; ++j) {
        hitBoxNames.push_back(text(store.hitBoxes.at(j).name));
    }
    return {{"vertexCount", store.vertexCount},
            {"meshFaceCount", store.meshFaceCount},
            {"partCount", store.partCount},
            {"groupLimit", store.groupLimit},
            {"textureCounts", std::move(textureCounts)},
            {"collisionPointCount", store.collisionPointCount},
            {"collisionFaceCount", store.collisionFaceCount},
            {"hitBoxCount", store.hitBoxCount},
            {"textureGroups", std::move(groups)},
            {"hitBoxNames", std::move(hitBoxNames)}};
}

// Paths are the system's bytes, UTF-8 on the systems we know; a byte that is
// not valid UTF-8 becomes U+FFFD.
std::string line(const Json& object) {
    // Indent -1 keeps the record on one line with no line breaks, and with replace, dump does not
    // throw on such bytes.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string jsonReport(std::string_view path, const Inspection& inspection) {
    Json object;
    object["path"] = std::string(path);
    object["magicValid"] = inspection.magicValid;
    object["status"] = verdictMember(inspection.verdict());
    object["fileSize"] = inspection.fileSize;
    object["firstChunkOffset"] = firstChunkOffset(inspection.header);
    // The store is null when the magic was wrong; the three strings are then written empty, and
    // walkEnd and store are left out.
    const ModelStore* store = inspection.store.get();
    object["objectName"] = text(store != nullptr ? store->objectName : "");
    object["infoString"] = text(store != nullptr ? store->infoString : "");
    object["authorName"] = text(store != nullptr ? store->authorName : "");
    Json chunks = Json::array();
    // Only the listed chunks are written, while chunkCount counts every chunk the walk read, so a
    // reader can tell when the list was cut.
    for (const ChunkRecord& chunk : listedChunks(inspection)) {
        chunks.push_back({{"position", chunk.position},
                          {"id", text(chunkIdBytes(chunk.header.id))},
                          {"size", chunk.header.size},
                          {"handled", chunk.handler != nullptr},
                          {"handler", handlerName(chunk)},
                          {"bytesRead", chunk.bytesRead}});
    }
    object["chunkCount"] = inspection.chunks.size();
    object["chunks"] = std::move(chunks);
    if (store != nullptr) {
        object["walkEnd"] = {{"reason", walkEndKey(inspection.walkEnd)},
                             {"position", inspection.endPosition}};
        object["store"] = storeMember(*store);
    }
    Json findings = Json::array();
    // Only the kept findings are written; findingCount counts them all.
    for (const Finding& finding : inspection.findings) {
        Json values = Json::object();
        for (std::size_t i = 0; i < finding.valueCount; ++i) {
            // A value's name is its member key, so two values of one name in a finding would leave
            // only the last.
            values[std::string(finding.values[i].name)] = finding.values[i].value;
        }
        findings.push_back({{"kind", finding.kind},
                            {"position", finding.position},
                            {"detail", finding.detail},
                            {"subject", finding.subject},
                            {"values", std::move(values)}});
    }
    object["findingCount"] = inspection.findingCount;
    object["findings"] = std::move(findings);
    return line(object);
}

std::string unreadableJsonReport(std::string_view path, long errorCode) {
    Json object;
    object["path"] = std::string(path);
    object["magicValid"] = false;
    // "unreadable" is a status beside the three verdicts; error carries the system's code.
    object["status"] = "unreadable";
    object["error"] = errorCode;
    object["chunkCount"] = 0;
    object["chunks"] = Json::array();
    object["findingCount"] = 0;
    object["findings"] = Json::array();
    return line(object);
}

}  // namespace grelvin::inspector
