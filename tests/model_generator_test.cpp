// The generated models that the benchmarks and batch runs use hold what they
// claim: the maximum model fills every table to its capacity.
#include "support/model_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "conversion/convert_model.h"
#include "support/conversion_checks.h"

namespace grelvin {
namespace {

// Checks that generated models match the shapes they are built from. readGenerated turns a shape
// and seed into file bytes with generateModel and reads them back into a ModelStore with
// readStore. The first test checks the maximum shape's table counts and that every face index and
// vertex value lies in range. The second test checks byte sizes for random shapes against their
// target, and for small shapes against fixed bounds.
std::unique_ptr<ModelStore> readGenerated(const testing::ModelShape& shape, std::uint64_t seed) {
    return testing::readStore(testing::generateModel(shape, seed));
}

TEST(ModelGenerator, TheMaximumModelFillsEveryTable) {
    const auto store = readGenerated(testing::maximumModelShape(), 1);
    EXPECT_EQ(store->vertexCount, 65535);
    EXPECT_EQ(store->meshFaceCount, 21845);
    EXPECT_EQ(store->faces.records.size(), 131072U);
    // ASSERT stops the test here, because the loop below indexes 64 parts.
    ASSERT_EQ(store->partCount, 64);
    for (int p = 0; p < 64; ++p) {
        // Parts are back-to-back runs of 6144 indices, so part 1 starts at 6144. All 64 parts hold
        // 393216 indices, which is 3 × 131072 faces.
        EXPECT_EQ(store->parts[static_cast<std::size_t>(p)].firstIndex, 3 * 2048 * p);
        EXPECT_EQ(store->parts[static_cast<std::size_t>(p)].indexCount, 3 * 2048);
    }
    EXPECT_EQ(store->groupLimit, 26);
    for (const TextureGroup& group : store->textureGroups) {
        EXPECT_EQ(group.textureCount, 50);
    }
    EXPECT_EQ(store->collisionPointCount, 15018);
    EXPECT_EQ(store->collisionFaceCount, 4268);
    EXPECT_EQ(store->hitBoxCount, 32);
    EXPECT_EQ(store->hitBoxes.at(0).name, "Collision");

    // Folding every check into one flag gives a single failure report instead of one per index.
    bool indicesInRange = true;
    for (const Face& face : store->faces.records) {
        for (const std::int32_t index : face.indices) {
            indicesInRange = indicesInRange && index >= 0 && index <= 32767;
        }
    }
    EXPECT_TRUE(indicesInRange);
    bool coordinatesInRange = true;
    for (const Vertex& vertex : store->vertices.records) {
        for (const float value : {vertex.x, vertex.y, vertex.z}) {
            coordinatesInRange = coordinatesInRange && value >= -2000.0F && value <= 2000.0F;
        }
        for (const float value : {vertex.u, vertex.v}) {
            coordinatesInRange = coordinatesInRange && value >= 0.0F && value <= 1.0F;
        }
    }
    EXPECT_TRUE(coordinatesInRange);
}

TEST(ModelGenerator, RandomAndSmallModelsHaveTheirSize) {
    // Each size must fall strictly between half and one and a half times the target. For 20000
    // that means 10001 to 29999.
    for (const std::uint64_t target : {20'000U, 400'000U, 5'000'000U}) {
        const std::size_t size =
            testing::generateModel(testing::randomModelShape(target, 7), 7).size();
        EXPECT_GT(size, target / 2) << target;
        EXPECT_LT(size, target * 3 / 2) << target;
    }
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const testing::ModelShape shape = testing::smallModelShape(seed);
        const std::size_t size = testing::generateModel(shape, seed).size();
        EXPECT_GE(size, 200U) << seed;
        EXPECT_LE(size, 8192U) << seed;
        // Reading the bytes back shows that the reader recovers the shape's vertex count.
        const auto store = readGenerated(shape, seed);
        EXPECT_EQ(store->vertexCount, shape.vertexCount) << seed;
    }
}

}  // namespace
}  // namespace grelvin
