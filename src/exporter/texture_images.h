#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "exporter/export_report.h"
#include "exporter/gltf_document.h"
#include "model/model_store.h"

namespace grelvin::exporter {

// The most that the images of one export take together, as PNG: a glTF
// buffer can hold 4 GiB, and the images are held in memory until written.
inline constexpr std::uint64_t kMaxEmbeddedImageBytes = std::uint64_t{1} << 30U;

// The images of group A's textures: each texture's NAME.bmp looked up in
// `folders` in order, in any letter case, decoded and encoded as PNG; what is
// not embedded is named in the report. Throws std::bad_alloc when memory runs
// out.
TextureImages gatherTextureImages(const ModelStore& store, std::span<const std::string> folders,
                                  ExportReport& report);

}  // namespace grelvin::exporter
