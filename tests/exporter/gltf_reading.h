#pragma once

// An independent reader of what the exporter writes: the GLB container and
// the .gltf form taken apart by the rules of the format, accessors read back
// from the buffer, triangles as the positions of their corners.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace grelvin::testing {

struct ReadGltf {
    nlohmann::json json;
    std::vector<std::uint8_t> bin;
};

// Takes a GLB apart, checking the header, the chunk alignment and padding;
// adds a test failure and returns an empty document when any is wrong.
ReadGltf readGlb(const std::string& bytes);

// Reads a .gltf whose buffer, if any, is a base64 data: URI.
ReadGltf readGltfJson(const std::string& bytes);

// The components of a float accessor, in order.
std::vector<float> floatAccessor(const ReadGltf& gltf, std::size_t accessor);

// The values of an index accessor (unsigned byte, short or int).
std::vector<std::uint32_t> indexAccessor(const ReadGltf& gltf, std::size_t accessor);

using Point = std::array<float, 3>;
using TrianglePoints = std::array<Point, 3>;

// The triangles of a node's mesh primitive as their corners' positions.
std::vector<TrianglePoints> primitiveTriangles(const ReadGltf& gltf, std::size_t node,
                                               std::size_t primitive);

// The texture coordinates of a primitive's triangle corners, in order.
std::vector<std::array<float, 2>> primitiveTexcoords(const ReadGltf& gltf, std::size_t node,
                                                     std::size_t primitive);

}  // namespace grelvin::testing
