/*
 * Reads back what the exporter wrote, for tests. readGlb and readGltfJson split a binary GLB, or a
 * .gltf text with a data URI, into its parsed JSON and the bytes of its first buffer, checking the
 * container layout with gtest expectations along the way. The accessor readers find an accessor's
 * bytes through its buffer view and decode them. The primitive readers follow a node to its mesh
 * primitive and resolve each index into positions or texture coordinates. Problems are reported as
 * test failures, and the readers return empty, zeroed or shortened results so the calling test can
 * go on.
 */
#include "gltf_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace grelvin::testing {

namespace {

// Assembles four bytes starting at `at` least significant first, so bytes 01 00 00 00 give 1. The
// caller must make sure `at + 4` is within the string.
std::uint32_t wordAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast to unsigned char comes first, so a byte such as 0xFF becomes 255 rather than a
        // sign-extended negative value.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Standard base64 alphabet. Each character adds 6 bits, and a byte is emitted whenever 8 or more
// are pending. For four characters the pending count goes 6, 12→4 (byte), 10→2 (byte), 8→0 (byte),
// so four characters give three bytes. Bits left over when the text ends are dropped.
std::vector<std::uint8_t> base64Decoded(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else {
            // Anything outside the alphabet stops decoding, not only '='.
            break;  // '=' padding ends the data
        }
        // Older bits shift out of the 32-bit value harmlessly, because at most 14 low bits are
        // still pending.
        bits = (bits << 6U) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(
                static_cast<std::uint8_t>((bits >> static_cast<unsigned>(count)) & 0xFFU));
        }
    }
    return bytes;
}

// The bytes an accessor covers, with its element size, checked against its
// view and the buffer.
const std::uint8_t* accessorBytes(const ReadGltf& gltf, const nlohmann::json& accessor,
                                  std::size_t byteCount) {
    // The accessor's byte offset is optional and counts as 0. The view's byte offset is read
    // without a default.
    const nlohmann::json& view =
        gltf.json["bufferViews"][accessor["bufferView"].get<std::size_t>()];
    const std::size_t offset =
        view["byteOffset"].get<std::size_t>() + accessor.value("byteOffset", std::size_t{0});
    // Only recorded as a failure; the buffer check below is the one that decides whether a pointer
    // comes back.
    EXPECT_LE(byteCount, view["byteLength"].get<std::size_t>());
    EXPECT_LE(offset + byteCount, gltf.bin.size());
    if (offset + byteCount > gltf.bin.size()) {
        // A null result tells the callers to leave their zero-filled values as they are.
        return nullptr;
    }
    return gltf.bin.data() + offset;
}

std::size_t componentsOf(const std::string& type) {
    if (type == "SCALAR") {
        return 1;
    }
    if (type == "VEC2") {
        return 2;
    }
    if (type == "VEC3") {
        return 3;
    }
    // An unknown type still counts as one component, so the caller reads a plausible amount
    // instead of nothing.
    ADD_FAILURE() << "unexpected accessor type " << type;
    return 1;
}

const nlohmann::json& primitiveOf(const ReadGltf& gltf, std::size_t node, std::size_t primitive) {
    const std::size_t mesh = gltf.json["nodes"][node]["mesh"].get<std::size_t>();
    return gltf.json["meshes"][mesh]["primitives"][primitive];
}

}  // namespace

ReadGltf readGlb(const std::string& bytes) {
    ReadGltf gltf;
    // Twenty bytes is the smallest layout that can hold the 12-byte GLB header plus the JSON
    // chunk's 8-byte header, and the format keeps every length a multiple of 4.
    if (bytes.size() < 20 || bytes.size() % 4 != 0) {
        ADD_FAILURE() << "a GLB of " << bytes.size() << " bytes";
        return gltf;
    }
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    // The word at 4 is the container version, and the word at 8 is the total length, which must
    // match the actual size.
    EXPECT_EQ(wordAt(bytes, 4), 2U);
    EXPECT_EQ(wordAt(bytes, 8), bytes.size());
    const std::size_t jsonLength = wordAt(bytes, 12);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    EXPECT_EQ(jsonLength % 4, 0U);
    // Checked before the substring so that a declared JSON length past the end fails cleanly.
    if (20 + jsonLength > bytes.size()) {
        ADD_FAILURE() << "the JSON chunk runs past the end";
        return gltf;
    }
    const std::string json = bytes.substr(20, jsonLength);
    // Padding is spaces, which the parser takes as white space.
    EXPECT_EQ(json.find_first_not_of(' ', json.find_last_of('}') + 1), std::string::npos);
    gltf.json = nlohmann::json::parse(json);
    // Whatever follows the JSON chunk must be exactly one BIN chunk that reaches the end of the
    // file, and buffer 0 must describe it without a uri.
    std::size_t at = 20 + jsonLength;
    if (at < bytes.size()) {
        const std::size_t binLength = wordAt(bytes, at);
        EXPECT_EQ(bytes.substr(at + 4, 4), std::string("BIN\0", 4));
        EXPECT_EQ(binLength % 4, 0U);
        EXPECT_EQ(at + 8 + binLength, bytes.size());
        gltf.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.end());
        EXPECT_EQ(gltf.json["buffers"][0]["byteLength"].get<std::size_t>(), gltf.bin.size());
        EXPECT_FALSE(gltf.json["buffers"][0].contains("uri"));
    } else {
        // With no binary chunk, the JSON may not declare any buffer.
        EXPECT_FALSE(gltf.json.contains("buffers"));
    }
    return gltf;
}

ReadGltf readGltfJson(const std::string& bytes) {
    ReadGltf gltf;
    gltf.json = nlohmann::json::parse(bytes);
    if (gltf.json.contains("buffers")) {
        // Only buffer 0 is read, and it must be an embedded octet-stream data URI. The decoded
        // length must match its byteLength.
        const std::string uri = gltf.json["buffers"][0]["uri"].get<std::string>();
        const std::string prefix = "data:application/octet-stream;base64,";
        EXPECT_EQ(uri.substr(0, prefix.size()), prefix);
        gltf.bin = base64Decoded(std::string_view(uri).substr(prefix.size()));
        EXPECT_EQ(gltf.json["buffers"][0]["byteLength"].get<std::size_t>(), gltf.bin.size());
    }
    return gltf;
}

std::vector<float> floatAccessor(const ReadGltf& gltf, std::size_t index) {
    const nlohmann::json& accessor = gltf.json["accessors"][index];
    // 5126 is the glTF component type for 32-bit float.
    EXPECT_EQ(accessor["componentType"], 5126);
    // Counts floats rather than elements: a VEC3 accessor with count 4 gives 12 floats, and
    // therefore 48 bytes.
    const std::size_t count =
        accessor["count"].get<std::size_t>() * componentsOf(accessor["type"].get<std::string>());
    std::vector<float> values(count);
    const std::uint8_t* bytes = accessorBytes(gltf, accessor, count * 4);
    if (bytes != nullptr) {
        // Copies the bytes in host order.
        std::memcpy(values.data(), bytes, count * 4);
    }
    return values;
}

std::vector<std::uint32_t> indexAccessor(const ReadGltf& gltf, std::size_t index) {
    const nlohmann::json& accessor = gltf.json["accessors"][index];
    const int type = accessor["componentType"].get<int>();
    // These are glTF's unsigned byte, unsigned short and unsigned int component types. Any other
    // type is flagged below but still read with a width of 4.
    const std::size_t size = type == 5121 ? 1 : type == 5123 ? 2 : 4;
    EXPECT_TRUE(type == 5121 || type == 5123 || type == 5125) << type;
    const std::size_t count = accessor["count"].get<std::size_t>();
    std::vector<std::uint32_t> values(count);
    const std::uint8_t* bytes = accessorBytes(gltf, accessor, count * size);
    for (std::size_t i = 0; bytes != nullptr && i < count; ++i) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < size; ++b) {
            // Each index is assembled least significant byte first. The two bytes 0x34 0x12 at
            // width 2 give 0x1234.
            value |= static_cast<std::uint32_t>(bytes[i * size + b]) << (8 * b);
        }
        values[i] = value;
    }
    return values;
}

std::vector<TrianglePoints> primitiveTriangles(const ReadGltf& gltf, std::size_t node,
                                               std::size_t primitive) {
    const nlohmann::json& p = primitiveOf(gltf, node, primitive);
    const std::vector<float> positions =
        floatAccessor(gltf, p["attributes"]["POSITION"].get<std::size_t>());
    const std::vector<std::uint32_t> indices = indexAccessor(gltf, p["indices"].get<std::size_t>());
    EXPECT_EQ(indices.size() % 3, 0U);
    std::vector<TrianglePoints> triangles;
    // Takes the indices in groups of three. If the count is not a multiple of 3, the leftover
    // indices are ignored after the failure recorded above.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        TrianglePoints triangle{};
        for (std::size_t c = 0; c < 3; ++c) {
            // Positions hold three floats per vertex, so index 5 reads floats 15, 16 and 17, and
            // needs at least 18 floats.
            const std::size_t at = 3 * static_cast<std::size_t>(indices[i + c]);
            if (at + 2 >= positions.size()) {
                ADD_FAILURE() << "index " << indices[i + c] << " outside the positions";
                // Stops at the first index that is out of range and returns the triangles finished
                // so far.
                return triangles;
            }
            triangle[c] = {positions[at], positions[at + 1], positions[at + 2]};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// Gives one pair per index rather than per vertex, so the corners line up with primitiveTriangles:
// corner k of triangle t is entry 3t + k.
std::vector<std::array<float, 2>> primitiveTexcoords(const ReadGltf& gltf, std::size_t node,
                                                     std::size_t primitive) {
    const nlohmann::json& p = primitiveOf(gltf, node, primitive);
    const std::vector<float> texcoords =
        floatAccessor(gltf, p["attributes"]["TEXCOORD_0"].get<std::size_t>());
    const std::vector<std::uint32_t> indices = indexAccessor(gltf, p["indices"].get<std::size_t>());
    std::vector<std::array<float, 2>> corners;
    for (const std::uint32_t index : indices) {
        // Texture coordinates hold two floats per vertex, so index 5 needs floats 10 and 11.
        const std::size_t at = 2 * static_cast<std::size_t>(index);
        if (at + 1 >= texcoords.size()) {
            ADD_FAILURE() << "index " << index << " outside the texture coordinates";
            return corners;
        }
        corners.push_back({texcoords[at], texcoords[at + 1]});
    }
    return corners;
}

}  // namespace grelvin::testing
