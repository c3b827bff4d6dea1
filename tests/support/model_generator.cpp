/*
 * Builds binary model files from a ModelShape and a seed. A single splitmix64 stream is passed
 * through the chunk builders in a fixed order, so the same shape and seed always give the same
 * bytes. Changing the order or the number of draws in any builder changes every byte after it. The
 * shape functions give the format's maximum, a copy of it whose parts share all triangles, a shape
 * scaled toward a byte target, and a small random shape.
 */
#include "support/model_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"

namespace grelvin::testing {

namespace {

// splitmix64: small, fast and the same on every platform.
struct Random {
    std::uint64_t state;

    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15U;
        std::uint64_t z = state;
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
        return z ^ (z >> 31U);
    }

    // Uniform in 0..bound - 1 (bound > 0); the tiny modulo bias is harmless here.
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

    // The range is inclusive: between(-32, 32) passes 65 to below and yields -32 to 32.
    std::int32_t between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(below(static_cast<std::uint32_t>(high - low + 1)));
    }

    // A coordinate within +-2,000 with two decimals, as modelling tools leave them.
    float coordinate() {
        // A draw of 123456 gives 1234.56.
        return static_cast<float>(static_cast<double>(between(-200'000, 200'000)) / 100.0);
    }

    // A texture coordinate in 0..1 with four decimals.
    float unit() { return static_cast<float>(static_cast<double>(between(0, 10'000)) / 10'000.0); }
};

// This holds sixteen words, matching the below(16) calls further down.
constexpr std::array<std::string_view, 16> kWords = {
    "hull",  "plate", "deck", "rail",   "glass", "metal", "rust",  "wood",
    "stone", "roof",  "door", "window", "panel", "trim",  "light", "engine"};

// Each name takes two draws, for example "deck_rust_b3" for group 1, index 3.
std::string textureName(Random& random, int group, int index) {
    std::string name(kWords[random.below(kWords.size())]);
    name += '_';
    name += kWords[random.below(kWords.size())];
    name += '_';
    name += static_cast<char>('a' + group);
    name += std::to_string(index);
    return name;
}

Bytes textureGroupChunk(Random& random, int group, int textureCount) {
    std::string groupName = "set_";
    // The group name takes no draw. Group 0 gives id "SKA0", and group 25, the maximum's last,
    // gives "SKZ0".
    groupName += kWords[static_cast<std::size_t>(group) % kWords.size()];
    std::vector<std::string> textures;
    for (int i = 0; i < textureCount; ++i) {
        textures.push_back(textureName(random, group, i));
    }
    const char id[] = {'S', 'K', static_cast<char>('A' + group), '0'};
    return chunk(std::string_view(id, 4), skPayload(groupName, textures));
}

Bytes vertexChunk(Random& random, const ModelShape& shape) {
    // The spare bytes hold a normal in real files; nothing reads them.
    const SpareBytes normal = spareWords(0, std::bit_cast<std::uint32_t>(1.0F), 0);
    // The unused value stays 0 and vertexCount stays unset, so N is the number of vertices pushed
    // below.
    VertexChunkContent content{.meshIndexCount = shape.meshIndexCount};
    content.vertices.reserve(shape.vertexCount);
    for (unsigned i = 0; i < shape.vertexCount; ++i) {
        // Braced lists are evaluated in order, so the draws keep theirs.
        content.vertices.push_back({.x = random.coordinate(),
                                    .y = random.coordinate(),
                                    .z = random.coordinate(),
                                    .u = random.unit(),
                                    .v = random.unit(),
                                    .spare = normal});
    }
    // With no vertices, below(1) always gives 0; otherwise each index lies in 0..N-1.
    const unsigned maxIndex = shape.vertexCount == 0 ? 0U : shape.vertexCount - 1U;
    // K / 3 rows are drawn and any remainder is dropped: K = 65,535 gives 21,845 rows.
    for (unsigned i = 0; i < shape.meshIndexCount / 3U; ++i) {
        IndexRecord& record = content.indexRecords.emplace_back();
        for (std::uint16_t& corner : record) {
            corner = static_cast<std::uint16_t>(random.below(maxIndex + 1));
        }
    }
    return chunk("SMRT", vertexPayload(content));
}

Bytes arc0Chunk(Random& random, const ModelShape& shape) {
    // The unused words are zero here, not marked. The skipped arrays take 4 × 64, 8 × 16 and 16 ×
    // 2 bytes of zeros.
    Arc0Content content{
        .unused = Arc0Unused{}, .firstSkipped = 4, .secondSkipped = 8, .thirdSkipped = 16};
    // Neighbouring triangles share nearby vertices, as in a real mesh.
    const std::int32_t maxIndex = shape.maxTriangleIndex;
    // The max keeps a negative triangle count from becoming a huge reserve.
    content.corners.reserve(3 * static_cast<std::size_t>(std::max(shape.triangleCount, 0)));
    for (std::int32_t i = 0; i < shape.triangleCount; ++i) {
        // base steps up once every two triangles and wraps at maxIndex + 1. With maxIndex 32767,
        // triangle 70,000 gives 35,000 % 32,768 = 2,232.
        const std::int32_t base = maxIndex == 0 ? 0 : (i / 2) % (maxIndex + 1);
        for (int corner = 0; corner < 3; ++corner) {
            // After clamping, the index fits int16 whenever maxTriangleIndex ≤ 32767, as it is in
            // every shape these functions build.
            const std::int32_t index = std::clamp(base + random.between(-32, 32), 0, maxIndex);
            content.corners.push_back(static_cast<std::int16_t>(index));
        }
    }
    content.triangleIndexCount = 3 * shape.triangleCount;
    for (std::int32_t p = 0; p < shape.partCount; ++p) {
        // The product is widened to 64 bits before dividing. With 131,072 triangles in 64 parts,
        // part 1 covers triangles 2,048 to 4,096. A partCount of 0 skips the loop, so there is no
        // division by zero.
        const std::int32_t first =
            shape.partsShareTriangles
                ? 0
                : static_cast<std::int32_t>(static_cast<std::int64_t>(shape.triangleCount) * p /
                                            shape.partCount);
        const std::int32_t end =
            shape.partsShareTriangles
                ? shape.triangleCount
                : static_cast<std::int32_t>(static_cast<std::int64_t>(shape.triangleCount) *
                                            (p + 1) / shape.partCount);
        // The first index and the count are measured in corners, so the triangle values are
        // tripled. The part number goes in the third unused word.
        content.parts.push_back({.name = std::string("part_") +
                                         std::string(kWords[random.below(16)]) + std::to_string(p),
                                 .firstIndex = 3 * first,
                                 .indexCount = 3 * (end - first),
                                 .unused = {0, 0, p}});
    }
    return chunk("ARC0", arc0Payload(content));
}

Bytes coloChunk(Random& random, const ModelShape& shape) {
    ColoContent content;
    for (std::int32_t i = 0; i < shape.collisionPointCount; ++i) {
        content.points.push_back(
            {.x = random.coordinate(), .y = random.coordinate(), .z = random.coordinate()});
    }
    // The max keeps below from receiving a zero bound.
    const auto points = static_cast<std::uint32_t>(std::max(shape.collisionPointCount, 1));
    for (std::int32_t i = 0; i < shape.collisionFaceCount; ++i) {
        CollisionTriangle& face = content.faces.emplace_back();
        for (std::int16_t& corner : face) {
            corner = static_cast<std::int16_t>(random.below(points));
        }
    }
    return chunk("COLO", coloPayload(content));
}

// The images of the three axes as given, then a translation drawn in the
// order x, y, z.
HitBoxMatrix placedFrame(const std::array<float, 9>& axes, Random& random) {
    HitBoxMatrix matrix{};
    std::copy(axes.begin(), axes.end(), matrix.begin());
    // Every entry after the nine axis values gets a drawn coordinate.
    for (std::size_t i = axes.size(); i < matrix.size(); ++i) {
        matrix[i] = random.coordinate();
    }
    return matrix;
}

Bytes smhpChunk(Random& random, const ModelShape& shape) {
    std::vector<HitBoxEntry> entries;
    for (unsigned i = 0; i < shape.hitBoxCount; ++i) {
        HitBoxEntry& entry = entries.emplace_back();
        if (i == 0) {
            // Places the collision mesh: a turn about z and a shift.
            entry.matrix =
                placedFrame({0.6F, 0.8F, 0.0F, -0.8F, 0.6F, 0.0F, 0.0F, 0.0F, 1.0F}, random);
            entry.name = "Collision";
            continue;
        }
        // The other entries keep the identity axes and get a drawn shift.
        entry.matrix = placedFrame({1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F}, random);
        entry.name =
            std::string("hit_") + std::string(kWords[random.below(16)]) + std::to_string(i);
    }
    return chunk("SMHP", smhpPayload(entries));
}

std::int32_t scaled(std::int32_t full, double fraction, Random& random, std::int32_t least) {
    // Each count varies by up to a quarter either way around its share.
    const double jitter = 0.75 + 0.5 * static_cast<double>(random.below(1001)) / 1000.0;
    const auto count = static_cast<std::int32_t>(static_cast<double>(full) * fraction * jitter);
    return std::clamp(count, least, full);
}

}  // namespace

ModelShape maximumModelShape() {
    return {.vertexCount = 65535,
            .meshIndexCount = 65535,
            .triangleCount = 131072,
            .partCount = 64,
            .maxTriangleIndex = 32767,
            .textureGroupCount = 26,
            .texturesPerGroup = 50,
            .collisionPointCount = 15018,
            .collisionFaceCount = 4268,
            .hitBoxCount = 32};
}

ModelShape sharedPartsModelShape() {
    ModelShape shape = maximumModelShape();
    shape.partsShareTriangles = true;
    return shape;
}

// The maximum model is generated once just to measure it, and the fraction is capped at 1. The
// shape draws use their own stream derived from the seed, so they leave generateModel's sequence
// unchanged.
ModelShape randomModelShape(std::uint64_t targetSize, std::uint64_t seed) {
    const ModelShape full = maximumModelShape();
    const auto fullSize = static_cast<double>(generateModel(full, seed).size());
    const double fraction = std::min(1.0, static_cast<double>(targetSize) / fullSize);
    Random random{seed ^ 0x5A17E5C0FFEEU};

    ModelShape shape;
    shape.vertexCount = static_cast<std::uint16_t>(scaled(full.vertexCount, fraction, random, 3));
    shape.triangleCount = scaled(full.triangleCount, fraction, random, 1);
    shape.partCount = scaled(full.partCount, fraction, random, 1);
    // Corners stay below vertexCount, and since vertexCount ≥ 3, the bound is at least 2.
    shape.maxTriangleIndex = std::min<std::int32_t>(full.maxTriangleIndex, shape.vertexCount - 1);
    // 3 × 21,845 = 65,535, which fits uint16.
    shape.meshIndexCount =
        static_cast<std::uint16_t>(3 * std::min<std::int32_t>(shape.triangleCount, 21845));
    shape.textureGroupCount = scaled(full.textureGroupCount, fraction, random, 1);
    shape.texturesPerGroup = scaled(full.texturesPerGroup, fraction, random, 1);
    // In one draw of four the model has no collision chunk. That branch then also skips two draws,
    // which shifts every later count.
    if (random.below(4) != 0) {
        shape.collisionPointCount = scaled(full.collisionPointCount, fraction, random, 4);
        shape.collisionFaceCount = scaled(full.collisionFaceCount, fraction, random, 1);
    }
    shape.hitBoxCount = static_cast<std::uint16_t>(scaled(full.hitBoxCount, fraction, random, 0));

    // The size is measured with no padding. The EDTR chunk fills the rest after its own 12-byte
    // header, capped so that its int32 size field holds. A target of 10,000,000 against 9,999,000
    // bytes gives 988 padding bytes, and a target within 12 bytes of the size gives none.
    const std::size_t size = generateModel(shape, seed).size();
    constexpr std::size_t kChunkHeaderSize = 12;
    if (targetSize > size + kChunkHeaderSize) {
        const std::uint64_t rest = targetSize - size - kChunkHeaderSize;
        shape.paddingBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(rest, 0x7FFF0000U));
    }
    return shape;
}

ModelShape smallModelShape(std::uint64_t seed) {
    Random random{seed ^ 0x5311A11U};
    ModelShape shape;
    shape.vertexCount = static_cast<std::uint16_t>(random.between(3, 80));
    shape.triangleCount = random.between(1, 60);
    shape.partCount = random.between(1, 4);
    shape.maxTriangleIndex = shape.vertexCount - 1;
    // With at most 60 triangles, K is at most 180.
    shape.meshIndexCount = static_cast<std::uint16_t>(3 * shape.triangleCount);
    shape.textureGroupCount = random.between(0, 3);
    shape.texturesPerGroup = random.between(1, 6);
    if (random.below(2) != 0) {
        shape.collisionPointCount = random.between(4, 24);
        shape.collisionFaceCount = random.between(1, 16);
    }
    shape.hitBoxCount = static_cast<std::uint16_t>(random.between(0, 3));
    return shape;
}

// The vertex and ARC0 chunks are always written, even with zero counts. The optional chunks follow
// only when their counts are nonzero.
Bytes generateModel(const ModelShape& shape, std::uint64_t seed) {
    Random random{seed};
    std::vector<Bytes> chunks;
    for (int group = 0; group < shape.textureGroupCount; ++group) {
        chunks.push_back(textureGroupChunk(random, group, shape.texturesPerGroup));
    }
    chunks.push_back(vertexChunk(random, shape));
    chunks.push_back(arc0Chunk(random, shape));
    if (shape.collisionPointCount != 0) {
        chunks.push_back(coloChunk(random, shape));
    }
    if (shape.hitBoxCount != 0) {
        chunks.push_back(smhpChunk(random, shape));
    }
    if (shape.paddingBytes != 0) {
        Bytes padding;
        padding.zeros(shape.paddingBytes);
        chunks.push_back(chunk("EDTR", padding));
    }
    // Seed 1234567 gives "model_34567".
    const std::string objectName = "model_" + std::to_string(seed % 100000U);
    return modelFile(objectName, "generated", "grelvin bench", chunks);
}

}  // namespace grelvin::testing
