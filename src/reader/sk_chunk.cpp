// SKA0 to SKZ0: one lettered texture group, its name and its texture names.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "reader/chunk_decoders.h"
#include "reader/chunk_id.h"
#include "reader/wide_string.h"

namespace grelvin {

// Payload: the group name, an unsigned 16-bit count N, then N texture names,
// all strings of 16-bit units. The chunk's size is not consulted.
//
// The list holds the names the file actually delivers: a name whose first
// read meets the end of the file is not a name, one cut off by the end is kept
// as far as it goes. textureCount is the list's length, so a short file cannot
// make a group claim more names than it holds.
void readSkChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                 const DecodeObserver* observer) {
    const std::uint64_t payload = readPosition(input);
    const unsigned letterIndex = chunkLetterIndex(header.id);
    if (letterIndex >= kTextureGroupCount) {
        // The chunk table routes only SKA0 to SKZ0 here.
        if (observer != nullptr) {
            observer->chunk(observer->context, {ChunkKind::textureGroup, payload, false});
        }
        return;
    }
    TextureGroup& group = store.textureGroups[letterIndex];
    const auto limit = static_cast<std::int32_t>(letterIndex + 1);
    if (store.groupLimit < limit) {
        store.groupLimit = limit;
    }

    const StringEnd nameEnded = readWideString(input, group.name);
    const std::uint64_t nameEnd = readPosition(input);
    const std::uint64_t nameLength = group.name.size();
    // Every material line repeats the group name, so a name kept whole would
    // make the text grow with the name's length times the number of names: a
    // file of half a megabyte could ask for gigabytes. The name is held to
    // its field of 64 bytes with the terminator; the rest is read and dropped.
    if (group.name.size() > kGroupNameCharacters) {
        group.name.resize(kGroupNameCharacters);
    }
    const std::uint16_t announced = readUint16(input);
    if (observer != nullptr) {
        observer->string(observer->context, {StringField::groupName, letterIndex, payload, nameEnd,
                                             nameLength, group.name.size(), nameEnded});
    }

    // Every delivered name takes at least one byte of the file, and all but a
    // last one cut off by the end take two.
    const std::uint64_t deliverable = recordsRemaining(input, 2);
    std::vector<TextureName> textures;
    textures.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(announced, deliverable)));
    for (unsigned i = 0; i < announced; ++i) {
        const std::uint64_t start = readPosition(input);
        TextureName& texture = textures.emplace_back();
        const StringEnd ended = readWideString(input, texture.name);
        if (observer != nullptr) {
            observer->string(observer->context,
                             {StringField::textureName, i, start, readPosition(input),
                              texture.name.size(), texture.name.size(), ended});
        }
        if (ended == StringEnd::nothingDelivered) {
            // Every further read would deliver nothing as well, which leaves
            // lastReadCount at 0 for the walk.
            textures.pop_back();
            break;
        }
    }

    // The earlier list is released as a whole; none of its names survives.
    group.textures = std::move(textures);
    group.textureCount = static_cast<std::int32_t>(group.textures.size());
    if (observer != nullptr) {
        // The names start after the count, where the file may no longer reach.
        const std::uint64_t size = fileSize(input);
        const std::uint64_t names = nameEnd + 2;
        const std::uint64_t delivered = group.textures.size();
        observer->records(observer->context, {RecordsKind::textureNames, nameEnd, announced,
                                              announced, names, 0, delivered, 0});
        const std::uint64_t end = delivered > 0 ? readPosition(input) : names;
        observer->chunk(observer->context,
                        {ChunkKind::textureGroup, end, end > size || delivered < announced});
    }
}

}  // namespace grelvin
