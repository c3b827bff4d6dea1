// The objects of a model as a glTF 2.0 asset. Coordinates are those of the
// text model file, unchanged: no change of axes or units, each triangle's
// corners in the order the text lists them. Only the points that a drawn
// triangle uses go into the accessors, so nothing not finite reaches them.
#include "exporter/gltf_document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/latin1_text.h"
#include "model/model_objects.h"
#include "model/until_zero.h"

namespace grelvin::exporter {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the binary buffer is written in the host's byte order");

using Json = nlohmann::ordered_json;

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr std::int32_t kNoMaterial = -1;

// 16-bit indices up to this many points: 65535 is the restart value, which
// glTF forbids as an index.
constexpr std::size_t kMaxShortIndexedPoints = 65535;

using Position = std::array<float, 3>;
using Texcoord = std::array<float, 2>;
using Corners = std::array<std::int32_t, 3>;

bool isFinite(const Position& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// An object's points as written, float32: the main object's vertices, the
// placed collision points, a cube's corners.
struct ObjectPoints {
    std::vector<Position> positions;
    std::vector<Texcoord> texcoords;  // empty for objects without texture coordinates
};

struct Builder {
    GltfDocument document;
    Json nodes = Json::array();
    Json meshes = Json::array();
    Json accessors = Json::array();
    Json bufferViews = Json::array();

    // A view of `size` bytes at the end of the buffer, which starts on a
    // multiple of 4: every component of ours is at most 4 bytes wide.
    std::size_t addView(const void* data, std::size_t size, int target) {
        std::vector<std::uint8_t>& bin = document.bin;
        bin.resize((bin.size() + 3) / 4 * 4, 0);
        const std::size_t offset = bin.size();
        bin.resize(offset + size);
        std::memcpy(bin.data() + offset, data, size);
        Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
        if (target != 0) {
            view["target"] = target;
        }
        bufferViews.push_back(std::move(view));
        return bufferViews.size() - 1;
    }

    std::size_t addAccessor(std::size_t view, int componentType, std::size_t count,
                            const char* type) {
        accessors.push_back({{"bufferView", view},
                             {"componentType", componentType},
                             {"count", count},
                             {"type", type}});
        return accessors.size() - 1;
    }
};

// What became of a triangle of an object's table that a primitive names.
enum class TriangleFate : std::uint8_t { unnamed, drawn, outsidePoints, notFinite };

// A triangle is drawn when its three corners name points of the object whose
// coordinates are all finite; else it is left out, and counted.
TriangleFate fateOf(const Corners& corners, const std::vector<std::uint8_t>& finite) {
    for (const std::int32_t corner : corners) {
        if (corner < 0 || static_cast<std::size_t>(corner) >= finite.size()) {
            return TriangleFate::outsidePoints;
        }
    }
    for (const std::int32_t corner : corners) {
        if (finite[static_cast<std::size_t>(corner)] == 0) {
            return TriangleFate::notFinite;
        }
    }
    return TriangleFate::drawn;
}

// POSITION (with the min and max of the float32 values written) and, when the
// object has them, TEXCOORD_0, for the used points in ascending order.
Json addAttributes(Builder& builder, const ObjectPoints& points,
                   const std::vector<std::uint32_t>& used, ExportReport& report) {
    std::vector<Position> positions;
    positions.reserve(used.size());
    Position low = points.positions[used.front()];
    Position high = low;
    for (const std::uint32_t i : used) {
        const Position& p = points.positions[i];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
        positions.push_back(p);
    }
    const std::size_t positionView =
        builder.addView(positions.data(), positions.size() * sizeof(Position), kArrayBuffer);
    const std::size_t position = builder.addAccessor(positionView, kFloat, used.size(), "VEC3");
    // min and max as the doubles the floats widen to exactly.
    builder.accessors[position]["min"] = {static_cast<double>(low[0]), static_cast<double>(low[1]),
                                          static_cast<double>(low[2])};
    builder.accessors[position]["max"] = {
        static_cast<double>(high[0]), static_cast<double>(high[1]), static_cast<double>(high[2])};
    Json attributes = {{"POSITION", position}};
    if (!points.texcoords.empty()) {
        std::vector<Texcoord> texcoords;
        texcoords.reserve(used.size());
        for (const std::uint32_t i : used) {
            Texcoord t = points.texcoords[i];
            // A texture coordinate that is not finite cannot go into an
            // accessor: it is written 0 and counted.
            if (!std::isfinite(t[0]) || !std::isfinite(t[1])) {
                ++report.texcoordsNotFinite;
                t[0] = std::isfinite(t[0]) ? t[0] : 0.0F;
                t[1] = std::isfinite(t[1]) ? t[1] : 0.0F;
            }
            texcoords.push_back(t);
        }
        const std::size_t texcoordView =
            builder.addView(texcoords.data(), texcoords.size() * sizeof(Texcoord), kArrayBuffer);
        attributes["TEXCOORD_0"] = builder.addAccessor(texcoordView, kFloat, used.size(), "VEC2");
    }
    return attributes;
}

// The passes over every point and every triangle of an object, which may
// number millions. They are kept out of line, and out of the fuzzers'
// coverage (fuzz/coverage_ignorelist.txt), which would otherwise meet them
// inlined in addObject and trace each of their comparisons; what they find
// still shows in addObject's branches.

// 1 for each point whose coordinates are all finite.
[[gnu::noinline]] std::vector<std::uint8_t> finitePoints(const ObjectPoints& points) {
    std::vector<std::uint8_t> finite(points.positions.size());
    for (std::size_t i = 0; i < finite.size(); ++i) {
        finite[i] = isFinite(points.positions[i]) ? 1 : 0;
    }
    return finite;
}

// An object's triangles as its primitives name them: primitive p draws
// triangles ranges[p].begin to ranges[p].end - 1 of the object's table, in
// that order; ranges may overlap (parts that share faces).
struct TriangleSurvey {
    std::vector<TriangleFate> fate;    // per triangle of the table, up to the last range's end
    std::vector<std::uint8_t> isUsed;  // per point: used by a drawn triangle
    // How many of each range's triangles met each fate.
    using Counts = std::array<std::uint64_t, 4>;
    std::vector<Counts> ofRange;

    std::uint64_t count(std::size_t range, TriangleFate f) const {
        return ofRange[range][static_cast<std::size_t>(f)];
    }
};

// Each triangle that a range names is looked at once, however many ranges
// name it; then each range's fates are counted.
[[gnu::noinline]] TriangleSurvey surveyTriangles(const auto& cornersOf,
                                                 const std::vector<FaceRange>& ranges,
                                                 const std::vector<std::uint8_t>& finite) {
    std::size_t extent = 0;
    for (const FaceRange& range : ranges) {
        extent = std::max(extent, range.end);
    }
    TriangleSurvey survey;
    survey.fate.assign(extent, TriangleFate::unnamed);
    survey.isUsed.assign(finite.size(), 0);
    // Every triangle a range names is marked drawn, then tested once.
    for (const FaceRange& range : ranges) {
        std::fill(survey.fate.begin() + static_cast<std::ptrdiff_t>(range.begin),
                  survey.fate.begin() + static_cast<std::ptrdiff_t>(range.end),
                  TriangleFate::drawn);
    }
    for (std::size_t j = 0; j < extent; ++j) {
        if (survey.fate[j] != TriangleFate::drawn) {
            continue;
        }
        const Corners corners = cornersOf(j);
        survey.fate[j] = fateOf(corners, finite);
        if (survey.fate[j] == TriangleFate::drawn) {
            for (const std::int32_t corner : corners) {
                survey.isUsed[static_cast<std::size_t>(corner)] = 1;
            }
        }
    }
    survey.ofRange.resize(ranges.size());
    for (std::size_t p = 0; p < ranges.size(); ++p) {
        TriangleSurvey::Counts& counts = survey.ofRange[p];
        for (std::size_t j = ranges[p].begin; j < ranges[p].end; ++j) {
            ++counts[static_cast<std::size_t>(survey.fate[j])];
        }
    }
    return survey;
}

// The used points in ascending order, and each one's number among them.
[[gnu::noinline]] std::vector<std::uint32_t> renumberUsed(const std::vector<std::uint8_t>& isUsed,
                                                          std::vector<std::uint32_t>& renumbered) {
    std::vector<std::uint32_t> used;
    for (std::size_t i = 0; i < isUsed.size(); ++i) {
        if (isUsed[i] != 0) {
            renumbered[i] = static_cast<std::uint32_t>(used.size());
            used.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return used;
}

// The drawn triangles' corners as numbers of the used points, three per
// triangle of the table (those of the others left 0).
template <typename Index>
[[gnu::noinline]] std::vector<Index> renumberCorners(const auto& cornersOf,
                                                     const TriangleSurvey& survey,
                                                     const std::vector<std::uint32_t>& renumbered) {
    std::vector<Index> corners(3 * survey.fate.size(), 0);
    for (std::size_t j = 0; j < survey.fate.size(); ++j) {
        if (survey.fate[j] == TriangleFate::drawn) {
            const Corners c = cornersOf(j);
            for (std::size_t k = 0; k < 3; ++k) {
                corners[3 * j + k] = static_cast<Index>(renumbered[static_cast<std::size_t>(c[k])]);
            }
        }
    }
    return corners;
}

// The indices of a primitive: the corners of each drawn triangle of its
// range, in order.
template <typename Index>
[[gnu::noinline]] std::size_t addIndices(Builder& builder, const std::vector<Index>& corners,
                                         const TriangleSurvey& survey, const FaceRange& range,
                                         std::uint64_t drawn, int componentType) {
    std::vector<Index> indices(3 * static_cast<std::size_t>(drawn));
    std::size_t written = 0;
    for (std::size_t j = range.begin; j < range.end; ++j) {
        if (survey.fate[j] == TriangleFate::drawn) {
            std::memcpy(indices.data() + written, corners.data() + 3 * j, 3 * sizeof(Index));
            written += 3;
        }
    }
    const std::size_t view =
        builder.addView(indices.data(), indices.size() * sizeof(Index), kElementArrayBuffer);
    return builder.addAccessor(view, componentType, indices.size(), "SCALAR");
}

// One primitive per range, in the order of the ranges.
template <typename Index>
void addPrimitives(Builder& builder, Json& primitives, const Json& attributes,
                   const auto& cornersOf, const std::vector<FaceRange>& ranges,
                   const std::vector<std::int32_t>& materials, const TriangleSurvey& survey,
                   const std::vector<std::uint32_t>& renumbered, int componentType,
                   std::vector<std::uint32_t>* partsWithoutMaterial) {
    const std::vector<Index> corners = renumberCorners<Index>(cornersOf, survey, renumbered);
    for (std::size_t p = 0; p < ranges.size(); ++p) {
        const std::uint64_t drawn = survey.count(p, TriangleFate::drawn);
        if (drawn == 0) {
            continue;
        }
        Json primitive = {{"attributes", attributes},
                          {"indices", addIndices<Index>(builder, corners, survey, ranges[p], drawn,
                                                        componentType)}};
        if (materials[p] != kNoMaterial) {
            primitive["material"] = materials[p];
        } else if (partsWithoutMaterial != nullptr) {
            partsWithoutMaterial->push_back(static_cast<std::uint32_t>(p + 1));
        }
        primitives.push_back(std::move(primitive));
    }
}

// One object: a node, and a mesh with a primitive for each range that has a
// drawn triangle, with the material of the same place in `materials`.
// `cornersOf(j)` gives the corners of triangle j of the object's table.
void addObject(Builder& builder, const std::string& name, const ObjectPoints& points,
               const auto& cornersOf, const std::vector<FaceRange>& ranges,
               const std::vector<std::int32_t>& materials, ExportReport& report,
               std::vector<std::uint32_t>* partsWithoutMaterial) {
    const std::size_t pointCount = points.positions.size();
    const TriangleSurvey survey = surveyTriangles(cornersOf, ranges, finitePoints(points));
    LeftOutTriangles leftOut;
    leftOut.object = name;
    for (std::size_t p = 0; p < ranges.size(); ++p) {
        leftOut.outsidePoints += survey.count(p, TriangleFate::outsidePoints);
        leftOut.notFinite += survey.count(p, TriangleFate::notFinite);
    }
    if (leftOut.outsidePoints != 0 || leftOut.notFinite != 0) {
        report.leftOut.push_back(leftOut);
    }

    Json node = {{"name", name}};
    std::vector<std::uint32_t> renumbered(pointCount, 0);
    const std::vector<std::uint32_t> used = renumberUsed(survey.isUsed, renumbered);
    if (!used.empty()) {
        const Json attributes = addAttributes(builder, points, used, report);
        Json primitives = Json::array();
        if (used.size() <= kMaxShortIndexedPoints) {
            addPrimitives<std::uint16_t>(builder, primitives, attributes, cornersOf, ranges,
                                         materials, survey, renumbered, kUnsignedShort,
                                         partsWithoutMaterial);
        } else {
            addPrimitives<std::uint32_t>(builder, primitives, attributes, cornersOf, ranges,
                                         materials, survey, renumbered, kUnsignedInt,
                                         partsWithoutMaterial);
        }
        builder.meshes.push_back({{"name", name}, {"primitives", std::move(primitives)}});
        node["mesh"] = builder.meshes.size() - 1;
    }
    builder.nodes.push_back(std::move(node));
}

std::string textureFileName(const TextureName& texture) {
    return utf8FromLatin1(untilZero(texture.name)) + ".bmp";
}

// The materials of group A, numbered from 1 and named by the group's name
// with the number appended, then the red, half transparent collision
// material when collision or cube objects exist. Returns the collision
// material's index, or kNoMaterial.
std::int32_t addMaterials(Json& root, const ModelStore& store, const TextureImages& images,
                          bool withCollision) {
    const TextureGroup& group = store.textureGroups[0];
    const std::string groupName = utf8FromLatin1(untilZero(group.name));
    Json materials = Json::array();
    Json textures = Json::array();
    for (std::size_t i = 0; i < group.textures.size(); ++i) {
        Json pbr = Json::object();
        const std::int32_t image = i < images.imageOfTexture.size() ? images.imageOfTexture[i] : -1;
        if (image >= 0) {
            textures.push_back({{"source", image}});
            pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
        }
        pbr["metallicFactor"] = 0.0;
        materials.push_back({{"name", groupName + std::to_string(i + 1)},
                             {"pbrMetallicRoughness", std::move(pbr)},
                             {"extras", {{"texture", textureFileName(group.textures[i])}}}});
    }
    std::int32_t collision = kNoMaterial;
    if (withCollision) {
        collision = static_cast<std::int32_t>(materials.size());
        materials.push_back(
            {{"name",
              "Material" + std::to_string(static_cast<std::uint32_t>(group.textureCount) + 1U)},
             {"pbrMetallicRoughness",
              {{"baseColorFactor", {1.0, 0.0, 0.0, 0.5}}, {"metallicFactor", 0.0}}},
             {"alphaMode", "BLEND"}});
    }
    if (!materials.empty()) {
        root["materials"] = std::move(materials);
    }
    if (!textures.empty()) {
        root["textures"] = std::move(textures);
    }
    return collision;
}

// Each PNG is let go once it is in the buffer, so that the images are not
// held twice.
void addImages(Builder& builder, Json& root, TextureImages& images) {
    if (images.pngs.empty()) {
        return;
    }
    Json list = Json::array();
    for (std::vector<std::uint8_t>& png : images.pngs) {
        const std::size_t view = builder.addView(png.data(), png.size(), 0);
        std::vector<std::uint8_t>().swap(png);
        list.push_back({{"bufferView", view}, {"mimeType", "image/png"}});
    }
    root["images"] = std::move(list);
}

// The main object: the vertices with their u, v, and a primitive per part.
// Part p + 1 takes the material MATERIALS numbers p + 1: a texture of group A,
// or the collision material when that line is written, else none.
void addMainObject(Builder& builder, const ModelStore& store, std::int32_t collisionMaterial,
                   ExportReport& report) {
    ObjectPoints points;
    const std::size_t vertexCount = clampCount(store.vertexCount, store.vertices);
    points.positions.reserve(vertexCount);
    points.texcoords.reserve(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = store.vertices.at(i);
        points.positions.push_back({v.x, v.y, v.z});
        points.texcoords.push_back({v.u, v.v});
    }
    const std::size_t textureCount = store.textureGroups[0].textures.size();
    const std::size_t parts = partLimit(store);
    std::vector<std::int32_t> materials(parts, kNoMaterial);
    std::vector<FaceRange> ranges(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        if (p < textureCount) {
            materials[p] = static_cast<std::int32_t>(p);
        } else if (p == textureCount && store.collisionPointCount != 0) {
            materials[p] = collisionMaterial;
        }
        ranges[p] = partFaceRange(store.parts[p], store.faces.size());
    }
    addObject(
        builder, utf8FromLatin1(untilZero(store.objectName)), points,
        [&](std::size_t j) { return store.faces.at(j).indices; }, ranges, materials, report,
        &report.partsWithoutMaterial);
}

void addCollisionObject(Builder& builder, const ModelStore& store, std::int32_t material,
                        ExportReport& report) {
    if (store.collisionPointCount == 0) {
        return;
    }
    const CollisionPlacement placement = collisionPlacement(store);
    ObjectPoints points;
    const std::size_t pointCount = clampCount(store.collisionPointCount, store.collisionPoints);
    points.positions.reserve(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i) {
        const CollisionPoint p = placeCollisionPoint(placement, store.collisionPoints.at(i));
        points.positions.push_back({p.x, p.y, p.z});
    }
    const std::size_t faceCount = clampCount(store.collisionFaceCount, store.collisionFaces);
    addObject(
        builder, "Collision", points,
        [&](std::size_t k) { return collisionTriangleCorners(store.collisionFaces.at(k)); },
        {FaceRange{0, faceCount}}, {material}, report, nullptr);
}

// Corners are c ± 0.5 in double; glTF holds them as float32.
void addCubes(Builder& builder, const ModelStore& store, std::int32_t material,
              ExportReport& report) {
    const std::size_t count = cubeLimit(store);
    for (std::size_t j = 1; j < count; ++j) {
        const HitBox& hitBox = store.hitBoxes.at(j);
        ObjectPoints points;
        for (const CubeCorner& corner : cubeCorners(hitBox)) {
            points.positions.push_back({static_cast<float>(corner.x), static_cast<float>(corner.y),
                                        static_cast<float>(corner.z)});
        }
        addObject(
            builder, utf8FromLatin1(untilZero(hitBox.name)), points,
            [](std::size_t k) { return kCubeFaces[k]; }, {FaceRange{0, kCubeFaces.size()}},
            {material}, report, nullptr);
    }
}

// The header strings and the texture groups B onward, which are no
// materials, as data.
Json sceneExtras(const ModelStore& store) {
    Json extras = {{"object", utf8FromLatin1(untilZero(store.objectName))},
                   {"unknownString", utf8FromLatin1(untilZero(store.infoString))},
                   {"author", utf8FromLatin1(untilZero(store.authorName))}};
    const auto groupLimit =
        std::min<std::int64_t>(store.groupLimit, static_cast<std::int64_t>(kTextureGroupCount));
    Json groups = Json::array();
    for (std::int64_t g = 1; g < groupLimit; ++g) {
        const TextureGroup& group = store.textureGroups[static_cast<std::size_t>(g)];
        Json textures = Json::array();
        for (const TextureName& texture : group.textures) {
            textures.push_back(textureFileName(texture));
        }
        groups.push_back({{"letter", std::string(1, static_cast<char>('A' + g))},
                          {"name", utf8FromLatin1(untilZero(group.name))},
                          {"textures", std::move(textures)}});
    }
    if (!groups.empty()) {
        extras["textureGroups"] = std::move(groups);
    }
    return extras;
}

}  // namespace

GltfDocument buildGltfDocument(const ModelStore& store, TextureImages images,
                               std::string_view generator, ExportReport& report) {
    Builder builder;
    Json& root = builder.document.json;
    root["asset"] = {{"version", "2.0"}, {"generator", std::string(generator)}};
    root["scene"] = 0;
    const bool withCollision = store.collisionPointCount != 0 || cubeLimit(store) > 1;
    Json materialsRoot = Json::object();
    const std::int32_t collision = addMaterials(materialsRoot, store, images, withCollision);

    addMainObject(builder, store, collision, report);
    addCollisionObject(builder, store, collision, report);
    addCubes(builder, store, collision, report);
    addImages(builder, materialsRoot, images);

    Json sceneNodes = Json::array();
    for (std::size_t i = 0; i < builder.nodes.size(); ++i) {
        sceneNodes.push_back(i);
    }
    Json scene = Json::object();
    scene["nodes"] = std::move(sceneNodes);
    scene["extras"] = sceneExtras(store);
    root["scenes"] = Json::array();
    root["scenes"].push_back(std::move(scene));
    root["nodes"] = std::move(builder.nodes);
    if (!builder.meshes.empty()) {
        root["meshes"] = std::move(builder.meshes);
    }
    for (const char* key : {"materials", "textures", "images"}) {
        if (materialsRoot.contains(key)) {
            root[key] = std::move(materialsRoot[key]);
        }
    }
    if (!builder.accessors.empty()) {
        root["accessors"] = std::move(builder.accessors);
    }
    if (!builder.bufferViews.empty()) {
        root["bufferViews"] = std::move(builder.bufferViews);
        builder.document.bin.resize((builder.document.bin.size() + 3) / 4 * 4, 0);
        Json buffer = Json::object();
        buffer["byteLength"] = builder.document.bin.size();
        root["buffers"] = Json::array();
        root["buffers"].push_back(std::move(buffer));
    }
    return std::move(builder.document);
}

}  // namespace grelvin::exporter
