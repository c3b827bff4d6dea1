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
bool findNamed(const TextureFolders& folders, const std::string& stored, std::string& path) {
    if (findTextureFile(folders, stored, path)) {
        return true;
    }
    const std::string utf8 = utf8FromLatin1(stored);
    return utf8 != stored && findTextureFile(folders, utf8, path);
}

// What became of one texture file.
struct FileOutcome {
    std::int32_t image = -1;
    TextureProblem problem = TextureProblem::notFound;
};

// Reads, decodes and embeds one file, unless the images already take all
// that an export may hold: then it is not even decoded.
FileOutcome embedFile(const std::string& path, TextureImages& images,
                      std::uint64_t& embeddedBytes) {
    FileOutcome outcome;
    if (embeddedBytes >= kMaxEmbeddedImageBytes) {
        outcome.problem = TextureProblem::overTotal;
        return outcome;
    }
    EmbeddedTexture embedded;
    const TextureStatus status = loadTextureFile(path, embedded);
    if (status != TextureStatus::embedded) {
        outcome.problem = problemOf(status);
    } else if (embedded.png.size() > kMaxEmbeddedImageBytes - embeddedBytes) {
        outcome.problem = TextureProblem::overTotal;
    } else {
        embeddedBytes += embedded.png.size();
        outcome.image = static_cast<std::int32_t>(images.pngs.size());
        images.pngs.push_back(std::move(embedded.png));
    }
    return outcome;
}

}  // namespace

TextureImages gatherTextureImages(const ModelStore& store, std::span<const std::string> folders,
                                  ExportReport& report) {
    TextureImages images;
    const std::vector<TextureName>& textures = store.textureGroups[0].textures;
    // The folders are listed once, and only when there is a texture to find.
    const TextureFolders listed = textures.empty() ? TextureFolders{} : listTextureFolders(folders);
    // Each name is looked up once, however many materials name it, and each
    // file found is read and decoded once, whatever names (in whatever letter
    // case or spelling) lead to it: the work is bounded by the files in the
    // folders, not by the names a model holds. A name not embedded is
    // reported once.
    std::map<std::string, std::int32_t> imageOfName;
    std::map<std::string, FileOutcome> outcomeOfFile;
    std::uint64_t embeddedBytes = 0;
    for (const TextureName& texture : textures) {
        const std::string fileName = std::string(untilZero(texture.name)) + ".bmp";
        auto known = imageOfName.find(fileName);
        if (known == imageOfName.end()) {
            std::string path;
            FileOutcome outcome;
            if (findNamed(listed, fileName, path)) {
                auto file = outcomeOfFile.find(path);
                if (file == outcomeOfFile.end()) {
                    outcome = embedFile(path, images, embeddedBytes);
                    outcomeOfFile.emplace(std::move(path), outcome);
                } else {
                    outcome = file->second;
                }
            }
            if (outcome.image < 0) {
                report.textures.push_back({utf8FromLatin1(fileName), outcome.problem});
            }
            known = imageOfName.emplace(fileName, outcome.image).first;
        }
        images.imageOfTexture.push_back(known->second);
    }
    return images;
}

}  // namespace grelvin::exporter
