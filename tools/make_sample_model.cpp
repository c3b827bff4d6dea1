// Writes the bundled sample model, samples/ship.bin: a small sailing ship that
// holds every kind of chunk the converter knows. The hull, mast and sail are
// three parts of one textured mesh (SMRT, ARC0), group A names their textures
// and group B a second set (SKA0, SKB0), a box around the hull is the collision
// mesh (COLO), and three hit boxes place it and mark two cannon ports (SMHP).
// EDTR, CHER, SMED and MCA0 chunks carry data that the conversion reads and
// discards, and one chunk of an unknown kind is stepped over.
//
// Usage: make_sample_model OUT
// The file is the same on every run: the committed sample is this tool's output.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/collision_payloads.h"
#include "support/discarded_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/process_runner.h"

namespace {

using namespace grelvin::testing;

// Hull (deck, sides, stern), a flat mast and a two-sided sail.
const std::vector<VertexRecord> kVertices = {
    {0.0F, 1.0F, 4.0F, 0.5F, 0.0F},       // bow
    {-1.5F, 1.0F, 1.0F, 0.0F, 0.375F},    // port fore deck
    {1.5F, 1.0F, 1.0F, 1.0F, 0.375F},     // starboard fore deck
    {-1.5F, 1.1F, -3.0F, 0.0F, 1.0F},     // port aft deck
    {1.5F, 1.1F, -3.0F, 1.0F, 1.0F},      // starboard aft deck
    {0.0F, -0.8F, 1.0F, 0.5F, 0.375F},    // keel fore
    {0.0F, -0.65F, -3.0F, 0.5F, 1.0F},    // keel aft
    {-0.1F, 1.0F, 0.0F, 0.0F, 1.0F},      // mast foot
    {0.1F, 1.0F, 0.0F, 1.0F, 1.0F},       //
    {-0.1F, 5.5F, 0.0F, 0.0F, 0.0F},      // mast head
    {0.1F, 5.5F, 0.0F, 1.0F, 0.0F},       //
    {0.0F, 5.2F, 0.2F, 0.0F, 0.0F},       // sail peak
    {0.0F, 1.6F, 0.2F, 0.0F, 1.0F},       // sail tack
    {0.0F, 1.6F, -2.4F, 0.333333F, 1.0F}  // sail clew
};

const std::vector<Triangle> kTriangles = {
    {0, 1, 2},    {1, 3, 2},    {2, 3, 4},  // deck
    {0, 5, 1},    {1, 5, 6},    {1, 6, 3},  // port side
    {0, 2, 5},    {2, 4, 6},    {2, 6, 5},  // starboard side
    {3, 6, 4},                              // stern
    {7, 8, 9},    {8, 10, 9},               // mast
    {11, 12, 13}, {11, 13, 12},             // sail, both faces
};

Bytes vertexChunkPayload() {
    // The chunk's own index list repeats the triangles; the converter steps
    // over it and over the three trailing records.
    VertexChunkContent content{.unused = 1,
                               .vertices = kVertices,
                               .meshIndexCount = static_cast<std::uint16_t>(kTriangles.size() * 3)};
    for (const Triangle& triangle : kTriangles) {
        content.indexRecords.push_back({static_cast<std::uint16_t>(triangle[0]),
                                        static_cast<std::uint16_t>(triangle[1]),
                                        static_cast<std::uint16_t>(triangle[2])});
    }
    return vertexPayload(content);
}

Bytes arc0ChunkPayload() {
    return arc0Payload({.unused = Arc0Unused{},
                        .firstSkipped = 1,
                        .secondSkipped = 2,
                        .thirdSkipped = 3,
                        .corners = cornersOf(kTriangles),
                        .parts = {{.name = "hull", .firstIndex = 0, .indexCount = 30},
                                  {.name = "mast", .firstIndex = 30, .indexCount = 6},
                                  {.name = "sail", .firstIndex = 36, .indexCount = 6}}});
}

// A box around the hull: eight corners, two triangles per side.
Bytes coloChunkPayload() {
    constexpr float kHalfWidth = 1.5F;
    constexpr float kBottom = -0.8F;
    constexpr float kTop = 1.25F;
    constexpr float kFore = 4.0F;
    constexpr float kAft = -3.0F;
    std::vector<PointRecord> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners.push_back({(corner & 1) != 0 ? kHalfWidth : -kHalfWidth,
                           (corner & 2) != 0 ? kTop : kBottom, (corner & 4) != 0 ? kFore : kAft});
    }
    const std::vector<CollisionTriangle> faces = {
        {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},  // aft, fore
        {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3},  // port, starboard
        {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},  // bottom, top
    };
    return coloPayload({.points = corners, .faces = faces});
}

// Each hit box: the images of the three axes, then the translation.
Bytes smhpChunkPayload() {
    return smhpPayload({
        // Places the collision mesh a little lower, as the hull sits in water.
        {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.25F, 0}, "Collision"},
        {{0.5F, 0, 0, 0, 0.5F, 0, 0, 0, 0.5F, -1.75F, 0.5F, -1}, "cannon_port"},
        {{0.5F, 0, 0, 0, 0.5F, 0, 0, 0, 0.5F, 1.25F, 0.5F, -1}, "cannon_starboard"},
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_sample_model OUT\n", stderr);
        return 2;
    }
    const std::vector<Bytes> chunks = {
        chunk("EDTR", wordsPayload({1, 2, 3})),
        chunk("SKA0", skPayload("ship", {"hull_planks", "mast_pine", "sail_canvas"})),
        chunk("SKB0", skPayload("ship_burnt", {"hull_charred", "sail_torn"})),
        chunk("SMRT", vertexChunkPayload()),
        chunk("SMED", smedPayload(1)),
        chunk("ARC0", arc0ChunkPayload()),
        chunk("CHER", cherPayload(7)),
        chunk("MCA0", wordsPayload({0x3F800000, 0})),
        chunk("NOTE", Bytes().raw("stepped over")),
        chunk("COLO", coloChunkPayload()),
        chunk("SMHP", smhpChunkPayload()),
    };
    const Bytes file = modelFile("ship", "sample model", "grelvin", chunks);
    if (!writeFile(argv[1], file)) {
        std::fprintf(stderr, "make_sample_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
