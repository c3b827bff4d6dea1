#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/export_report.h"
#include "model/model_store.h"

namespace grelvin::exporter {

// A glTF 2.0 asset before it is put in a container: the JSON, keys in a fixed
// order, and the one binary buffer that its buffer 0 names. `bin` is empty,
// and the JSON names no buffer, when there is nothing to hold.
// NOLINTNEXTLINE(bugprone-exception-escape): the JSON's implicit move is noexcept in fact
struct GltfDocument {
    nlohmann::ordered_json json;
    std::vector<std::uint8_t> bin;
};

// The images the materials of group A show: each distinct PNG once, and for
// each texture of the group the index of its image, or -1 for none.
struct TextureImages {
    std::vector<std::vector<std::uint8_t>> pngs;
    std::vector<std::int32_t> imageOfTexture;
};

// The objects of the text model file as glTF: the main object with one
// primitive per part, the "Collision" object and one cube per hit box after
// the first, with the materials of group A and the collision material.
// `generator` fills asset.generator. What cannot be drawn is left out and
// counted in `report`.
GltfDocument buildGltfDocument(const ModelStore& store, TextureImages images,
                               std::string_view generator, ExportReport& report);

}  // namespace grelvin::exporter
