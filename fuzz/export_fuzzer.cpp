// The glTF export in memory on any model with any texture. The input is a
// 16-bit little-endian length n, then n bytes of a BMP file (fewer when the
// input ends first), then the model file. The BMP is put in a scratch folder
// under the name of the model's first texture of group A, and the export
// searches that folder, so the lookup, the decoding and the PNG encoding run
// on the BMP bytes whenever the model names a texture.
//
// Besides the sanitizers' checks it asserts what must hold for every input:
// - a model (the magic) is exported; anything else is refused;
// - the result is a GLB whose header length is its size, a JSON chunk padded
//   with spaces that parses, and a binary chunk that holds buffer 0;
// - every buffer view lies in the buffer and every accessor in its view, each
//   primitive is a triangle list whose indices name its points, and POSITION
//   holds finite values whose min and max are those written;
// - the triangles drawn plus those reported left out are the triangles of the
//   text model (the faces of the parts, of the collision mesh and of the
//   cubes);
// - an embedded image is a PNG; the BMP, when the decoder reads it, is
//   embedded as a PNG of the same pixels, else reported with the decoder's
//   reason;
// - the same input exports to the same bytes.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_model.h"
#include "exporter/export_model.h"
#include "exporter/gltf_document.h"
#include "image/bmp_decoding.h"
#include "image/png_encoding.h"
#include "model/latin1_text.h"
#include "model/model_objects.h"
#include "model/until_zero.h"

namespace {

using namespace grelvin;
using Json = nlohmann::json;

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "export_fuzzer: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds) {
        violated(what);
    }
}

// A scratch folder of this process, removed at its end.
const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "export_fuzzer.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            violated("no scratch folder");
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// A texture name that is a plain file name in the folder.
bool plainFileName(std::string_view name) {
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The triangles the text model holds: the faces of each part, of the
// collision object (written when the collision point count is not 0) and
// twelve per cube.
std::uint64_t textTriangles(const ModelStore& store) {
    std::uint64_t total = 0;
    for (std::size_t p = 0; p < partLimit(store); ++p) {
        const FaceRange range = partFaceRange(store.parts[p], store.faces.size());
        total += range.end - range.begin;
    }
    if (store.collisionPointCount != 0) {
        total += clampCount(store.collisionFaceCount, store.collisionFaces);
    }
    const std::size_t cubes = cubeLimit(store);
    return total + (cubes > 1 ? 12 * (cubes - 1) : 0);
}

struct Accessor {
    std::size_t offset = 0;  // in the binary chunk
    std::size_t count = 0;
    std::size_t width = 0;  // components
    int type = 0;
};

std::size_t componentSize(int type) {
    switch (type) {
        case 5121:
            return 1;
        case 5123:
            return 2;
        case 5125:
        case 5126:
            return 4;
        default:
            violated("an accessor of another component type");
    }
}

Accessor accessorAt(const Json& json, const Json& index, std::size_t binSize) {
    require(index.is_number_unsigned() && index.get<std::size_t>() < json["accessors"].size(),
            "a primitive names no accessor");
    const Json& accessor = json["accessors"][index.get<std::size_t>()];
    const Json& view = json["bufferViews"].at(accessor.at("bufferView").get<std::size_t>());
    const std::string type = accessor.at("type").get<std::string>();
    Accessor a;
    a.type = accessor.at("componentType").get<int>();
    a.count = accessor.at("count").get<std::size_t>();
    a.width = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 0;
    require(a.width != 0 && a.count > 0, "an accessor of another type, or empty");
    const std::size_t viewOffset = view.at("byteOffset").get<std::size_t>();
    const std::size_t viewLength = view.at("byteLength").get<std::size_t>();
    const std::size_t start = accessor.value("byteOffset", std::size_t{0});
    const std::size_t size = componentSize(a.type);
    require(viewOffset <= binSize && viewLength <= binSize - viewOffset,
            "a buffer view outside the buffer");
    require(start <= viewLength && a.count * a.width * size <= viewLength - start,
            "an accessor outside its buffer view");
    require((viewOffset + start) % size == 0, "an accessor not aligned to its components");
    a.offset = viewOffset + start;
    return a;
}

// Whether every index of the accessor names one of `points` points.
template <typename Index>
bool indicesBelow(std::span<const std::uint8_t> bin, const Accessor& a, std::size_t points) {
    const std::uint8_t* at = bin.data() + a.offset;
    for (std::size_t i = 0; i < a.count; ++i, at += sizeof(Index)) {
        Index value = 0;
        std::memcpy(&value, at, sizeof(Index));
        if (value >= points) {
            return false;
        }
    }
    return true;
}

bool indicesBelow(std::span<const std::uint8_t> bin, const Accessor& a, std::size_t points) {
    return a.type == 5121   ? indicesBelow<std::uint8_t>(bin, a, points)
           : a.type == 5123 ? indicesBelow<std::uint16_t>(bin, a, points)
                            : indicesBelow<std::uint32_t>(bin, a, points);
}

struct GlbContent {
    std::uint64_t triangles = 0;
    std::vector<std::span<const std::uint8_t>> pngs;
};

// Checks the GLB; returns the number of triangles it draws and its images.
GlbContent checkGlb(const std::vector<std::uint8_t>& glb) {
    require(glb.size() >= 20 && std::memcmp(glb.data(), "glTF", 4) == 0 && word(glb, 4) == 2,
            "no GLB header");
    require(word(glb, 8) == glb.size(), "the header's length is not the file's size");
    const std::uint32_t jsonLength = word(glb, 12);
    require(word(glb, 16) == 0x4E4F534AU && jsonLength % 4 == 0 && jsonLength <= glb.size() - 20,
            "no JSON chunk, or one not padded to 4 bytes");
    const std::string_view text(reinterpret_cast<const char*>(glb.data()) + 20, jsonLength);
    require(text.find_last_not_of(' ') + 1 + 3 >= text.size(),
            "the JSON chunk padded with more than spaces");
    const Json json = Json::parse(text, nullptr, false);
    require(!json.is_discarded() && json.is_object(), "the JSON chunk does not parse");
    std::span<const std::uint8_t> bin;
    const std::size_t binStart = 20 + std::size_t{jsonLength};
    if (binStart < glb.size()) {
        require(glb.size() - binStart >= 8 && word(glb, binStart + 4) == 0x004E4942U,
                "something other than a binary chunk after the JSON");
        const std::uint32_t binLength = word(glb, binStart);
        require(binLength % 4 == 0 && binLength == glb.size() - binStart - 8,
                "the binary chunk does not end the file, or is not padded to 4 bytes");
        bin = std::span<const std::uint8_t>(glb).subspan(binStart + 8);
        const Json& buffer = json.at("buffers").at(0);
        const std::size_t length = buffer.at("byteLength").get<std::size_t>();
        require(!buffer.contains("uri") && length > 0 && length <= bin.size() &&
                    bin.size() - length < 4,
                "buffer 0 is not the binary chunk");
    } else {
        require(!json.contains("buffers"), "a buffer without a binary chunk");
    }
    const Json& asset = json.at("asset");
    require(asset.at("version") == "2.0" &&
                asset.at("generator").get<std::string>().starts_with("grelvin"),
            "the asset names another version or generator");
    for (const auto& [key, value] : json.items()) {
        require(!(value.is_array() && value.empty()), "an empty array");
    }

    GlbContent content;
    for (const Json& mesh : json.value("meshes", Json::array())) {
        for (const Json& primitive : mesh.at("primitives")) {
            require(primitive.value("mode", 4) == 4, "a primitive that is not a triangle list");
            const Accessor positions =
                accessorAt(json, primitive.at("attributes").at("POSITION"), bin.size());
            require(positions.type == 5126 && positions.width == 3, "POSITION is not float VEC3");
            float low[3] = {0, 0, 0};
            float high[3] = {0, 0, 0};
            for (std::size_t i = 0; i < positions.count; ++i) {
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    float value = 0;
                    std::memcpy(&value, bin.data() + positions.offset + (i * 3 + axis) * 4, 4);
                    require(std::isfinite(value), "a position that is not finite");
                    low[axis] = i == 0 ? value : std::min(low[axis], value);
                    high[axis] = i == 0 ? value : std::max(high[axis], value);
                }
            }
            const Json& accessor =
                json["accessors"][primitive["attributes"]["POSITION"].get<std::size_t>()];
            for (std::size_t axis = 0; axis < 3; ++axis) {
                require(accessor.at("min").at(axis).get<float>() == low[axis] &&
                            accessor.at("max").at(axis).get<float>() == high[axis],
                        "POSITION's min or max is not that of its values");
            }
            const Accessor indices = accessorAt(json, primitive.at("indices"), bin.size());
            require(indices.width == 1 && indices.type != 5126 && indices.count % 3 == 0,
                    "the indices are not a triangle list");
            require(indicesBelow(bin, indices, positions.count), "an index past the points");
            content.triangles += indices.count / 3;
        }
    }
    for (const Json& image : json.value("images", Json::array())) {
        require(image.at("mimeType") == "image/png", "an image that is not a PNG");
        const Json& view = json.at("bufferViews").at(image.at("bufferView").get<std::size_t>());
        const std::size_t offset = view.at("byteOffset").get<std::size_t>();
        const std::size_t length = view.at("byteLength").get<std::size_t>();
        require(offset <= bin.size() && length <= bin.size() - offset && length >= 8 &&
                    std::memcmp(bin.data() + offset, "\x89PNG\r\n\x1a\n", 8) == 0,
                "an image outside the buffer or without the PNG signature");
        content.pngs.push_back(bin.subspan(offset, length));
    }
    return content;
}

exporter::ExportStatus exportToMemory(const ModelStore& store,
                                      const exporter::ExportOptions& options,
                                      std::vector<std::uint8_t>& out,
                                      exporter::ExportReport& report) {
    out.clear();
    return exporter::exportStore(store, options,
                                 {&out,
                                  [](void* context, const char* data, std::size_t size) {
                                      auto& bytes =
                                          *static_cast<std::vector<std::uint8_t>*>(context);
                                      const std::size_t end = bytes.size();
                                      bytes.resize(end + size);
                                      if (size != 0) {
                                          std::memcpy(bytes.data() + end, data, size);
                                      }
                                      return true;
                                  }},
                                 report);
}

// Exports again and compares each piece the export writes with the bytes of
// the first export where it lands, without keeping a second copy.
bool exportsTheSameBytes(const ModelStore& store, const exporter::ExportOptions& options,
                         const std::vector<std::uint8_t>& expected) {
    struct Comparison {
        const std::vector<std::uint8_t>* expected;
        std::size_t position = 0;
    } comparison{&expected};
    exporter::ExportReport report;
    const exporter::ExportStatus status = exporter::exportStore(
        store, options,
        {&comparison,
         [](void* context, const char* data, std::size_t size) {
             auto& c = *static_cast<Comparison*>(context);
             if (size > c.expected->size() - c.position ||
                 (size != 0 && std::memcmp(c.expected->data() + c.position, data, size) != 0)) {
                 return false;
             }
             c.position += size;
             return true;
         }},
        report);
    return status == exporter::ExportStatus::exported && comparison.position == expected.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t bmpLength =
        std::min<std::size_t>(data[0] | (std::size_t{data[1]} << 8U), size - 2);
    const std::span<const std::uint8_t> bmp(data + 2, bmpLength);
    const std::span<const std::uint8_t> model(data + 2 + bmpLength, size - 2 - bmpLength);

    auto store = std::make_unique<ModelStore>();
    if (!readModelImage(model, *store)) {
        std::vector<std::uint8_t> out;
        exporter::ExportReport report;
        require(exporter::exportModel(model, {},
                                      {&out, [](void*, const char*, std::size_t) { return true; }},
                                      report) == exporter::ExportStatus::wrongMagic,
                "a file without the magic is not refused");
        return 0;
    }

    // The decoder on the BMP bytes alone, for comparing with the export.
    RgbaImage bmpImage;
    const ImageStatus bmpStatus = decodeBmp(bmp, bmpImage);
    require(bmpStatus != ImageStatus::decoded ||
                bmpImage.pixels.size() == std::uint64_t{4} * bmpImage.width * bmpImage.height,
            "a decoded image whose pixels do not fill it");

    exporter::ExportOptions options;
    options.textureFolders.push_back(scratchFolder().string());
    std::filesystem::path texture;
    const TextureGroup& groupA = store->textureGroups[0];
    if (!groupA.textures.empty() && plainFileName(untilZero(groupA.textures[0].name))) {
        texture = scratchFolder() / (std::string(untilZero(groupA.textures[0].name)) + ".bmp");
        std::ofstream(texture, std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()),
                   static_cast<std::streamsize>(bmp.size()));
    }

    std::vector<std::uint8_t> glb;
    exporter::ExportReport report;
    require(exportToMemory(*store, options, glb, report) == exporter::ExportStatus::exported,
            "a model is not exported");
    const GlbContent content = checkGlb(glb);
    const std::uint64_t drawn = content.triangles;
    std::uint64_t leftOut = 0;
    for (const exporter::LeftOutTriangles& object : report.leftOut) {
        leftOut += object.outsidePoints + object.notFinite;
    }
    require(drawn + leftOut == textTriangles(*store),
            "the triangles drawn and left out are not those of the text model");

    // The same bytes again, for outputs small enough to export twice.
    if (glb.size() <= (std::size_t{1} << 20U)) {
        require(exportsTheSameBytes(*store, options, glb), "the same input exports to other bytes");
    }
    // The texture: embedded with the pixels that the BMP decoder reads, or
    // reported with the reason the decoder gives.
    if (!texture.empty()) {
        std::error_code ignored;
        std::filesystem::remove(texture, ignored);
        // The report names it in UTF-8, each byte as its Latin-1 character.
        const std::string fileName = utf8FromLatin1(texture.filename().string());
        const auto problem =
            std::find_if(report.textures.begin(), report.textures.end(),
                         [&](const exporter::TextureOutcome& t) { return t.fileName == fileName; });
        if (bmpStatus == ImageStatus::decoded) {
            require(problem == report.textures.end(), "a decodable BMP is not embedded");
            require(std::any_of(content.pngs.begin(), content.pngs.end(),
                                [&](std::span<const std::uint8_t> png) {
                                    const RgbaImage embedded = decodePng(png);
                                    return embedded.width == bmpImage.width &&
                                           embedded.height == bmpImage.height &&
                                           embedded.pixels == bmpImage.pixels;
                                }),
                    "no embedded image holds the BMP's pixels");
        } else {
            require(problem != report.textures.end() &&
                        problem->problem == (bmpStatus == ImageStatus::tooLarge
                                                 ? exporter::TextureProblem::tooLarge
                                             : bmpStatus == ImageStatus::outOfMemory
                                                 ? exporter::TextureProblem::outOfMemory
                                                 : exporter::TextureProblem::notDecodable),
                    "a BMP that does not decode is not reported as the decoder says");
        }
    }
    return 0;
}
