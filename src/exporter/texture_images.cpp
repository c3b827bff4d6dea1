#include "exporter/texture_images.h"

#include "model/until_zero.h"

namespace grelvin::exporter {

// Textures are not looked up yet: every material is written without its image
// and each texture is reported as not found.
TextureImages gatherTextureImages(const ModelStore& store, std::span<const std::string> /*folders*/,
                                  ExportReport& report) {
    TextureImages images;
    for (const TextureName& texture : store.textureGroups[0].textures) {
        images.imageOfTexture.push_back(-1);
        report.textures.push_back(
            {utf8FromLatin1(untilZero(texture.name)) + ".bmp", TextureProblem::notFound});
    }
    return images;
}

}  // namespace grelvin::exporter
