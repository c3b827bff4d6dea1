#include "exporter/texture_images.h"

#include <map>

#include "exporter/texture_lookup.h"
#include "model/latin1_text.h"
#include "model/until_zero.h"

namespace grelvin::exporter {

namespace {

TextureProblem problemOf(TextureStatus status) {
    switch (status) {
        case TextureStatus::embedded:
        case TextureStatus::notFound:
            return TextureProblem::notFound;
        case TextureStatus::notDecodable:
            return TextureProblem::notDecodable;
        case TextureStatus::tooLarge:
            return TextureProblem::tooLarge;
        case TextureStatus::unreadable:
            return TextureProblem::unreadable;
        case TextureStatus::outOfMemory:
            return TextureProblem::outOfMemory;
    }
    return TextureProblem::notFound;
}

// The texture's file, looked for under the name's bytes as stored and, when
// they differ, as the UTF-8 of their Latin-1 reading (archives unpacked on a
// UTF-8 system, and Windows, whose paths the file layer takes as UTF-8).
TextureStatus loadNamed(const TextureFolders& folders, const std::string& stored,
                        EmbeddedTexture& texture) {
    const TextureStatus status = loadTexture(folders, stored, texture);
    const std::string utf8 = utf8FromLatin1(stored);
    if (status != TextureStatus::notFound || utf8 == stored) {
        return status;
    }
    return loadTexture(folders, utf8, texture);
}

}  // namespace

TextureImages gatherTextureImages(const ModelStore& store, std::span<const std::string> folders,
                                  ExportReport& report) {
    TextureImages images;
    const std::vector<TextureName>& textures = store.textureGroups[0].textures;
    // The folders are listed once, and only when there is a texture to find.
    const TextureFolders listed = textures.empty() ? TextureFolders{} : listTextureFolders(folders);
    // Each file is looked up once, however many materials name it; a file
    // not embedded is reported once.
    std::map<std::string, std::int32_t> imageOfFile;
    std::uint64_t embeddedBytes = 0;
    for (const TextureName& texture : textures) {
        const std::string fileName = std::string(untilZero(texture.name)) + ".bmp";
        auto known = imageOfFile.find(fileName);
        if (known == imageOfFile.end()) {
            EmbeddedTexture embedded;
            const TextureStatus status = loadNamed(listed, fileName, embedded);
            std::int32_t image = -1;
            if (status != TextureStatus::embedded) {
                report.textures.push_back({utf8FromLatin1(fileName), problemOf(status)});
            } else if (embedded.png.size() > kMaxEmbeddedImageBytes - embeddedBytes) {
                report.textures.push_back({utf8FromLatin1(fileName), TextureProblem::overTotal});
            } else {
                embeddedBytes += embedded.png.size();
                image = static_cast<std::int32_t>(images.pngs.size());
                images.pngs.push_back(std::move(embedded.png));
            }
            known = imageOfFile.emplace(fileName, image).first;
        }
        images.imageOfTexture.push_back(known->second);
    }
    return images;
}

}  // namespace grelvin::exporter
