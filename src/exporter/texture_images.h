#pragma once

#include <span>
#include <string>

#include "exporter/export_report.h"
#include "exporter/gltf_document.h"
#include "model/model_store.h"

namespace grelvin::exporter {

// The images of group A's textures: each texture's NAME.bmp looked up in
// `folders` in order; what is not embedded is named in the report.
TextureImages gatherTextureImages(const ModelStore& store, std::span<const std::string> folders,
                                  ExportReport& report);

}  // namespace grelvin::exporter
