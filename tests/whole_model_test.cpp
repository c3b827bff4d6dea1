// One binary model file with every chunk kind, converted as a whole and
// compared with its text model file written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "support/collision_payloads.h"
#include "support/conversion_checks.h"
#include "support/discarded_payloads.h"
#include "support/expected_text.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"

namespace grelvin {
namespace {

using testing::Bytes;
using testing::chunk;

// Four vertices; K = 6, two index records that nothing uses.
Bytes vertexChunkPayload() {
    // meshIndexCount 6 matches the six corners of the two triangles in ARC0.
    testing::VertexChunkContent content{.unused = 0xBEEF, .meshIndexCount = 6};
    // Each row is x, y, z, u, v. POINTS shows the first three, for example 0,-2.5,0.25.
    // PART_MAPPINGS shows the u,v pairs, so triangle (0,2,3) maps to (0,0),(1,1),(0.5,0.25).
    const float vertices[4][5] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, -2.5F, 0.25F, 0.5F, 0.25F}};
    testing::SpareBytes spare{};
    // The spare bytes are filled with text, and none of it appears in the expected text.
    const std::string_view spareText = "spare bytes!";
    std::copy(spareText.begin(), spareText.end(), spare.begin());
    for (const auto& v : vertices) {
        content.vertices.push_back(
            {.x = v[0], .y = v[1], .z = v[2], .u = v[3], .v = v[4], .spare = spare});
    }
    return testing::vertexPayload(content);
}

// Two triangles, and two parts of one triangle each.
Bytes arc0ChunkPayload() {
    // The unused and trailing values do not appear either. hull covers corners 0 to 2 and deck
    // starts at 3, giving (0,1,2) and (0,2,3).
    const testing::PartRecord hull{
        .name = "hull", .firstIndex = 0, .indexCount = 3, .unused = {7, 8, 9}, .trailing = 10};
    testing::PartRecord deck = hull;
    deck.name = "deck";
    deck.firstIndex = 3;
    return testing::arc0Payload(
        {.unused = {}, .corners = {0, 1, 2, 0, 2, 3}, .parts = {hull, deck}});
}

TEST(WholeModel, EveryChunkKindConvertsToItsTextModel) {
    // The face corners come out reversed, (0,1,2) as (2,1,0) and (2,1,-1) as (-1,1,2), with -1
    // passed through unchanged.
    const testing::ColoContent mesh{.points = {{1, 2, 3}, {0, 0, 0}, {-1, 0.5F, 2}},
                                    .faces = {{0, 1, 2}, {2, 1, -1}}};
    // Traced through the expected points: x' = -y + 10, y' = x, z' = z. So (1,2,3) becomes 8,1,3
    // and (-1,0.5,2) becomes 9.5,-1,2.
    const testing::HitBoxMatrix rotated = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0};

    // "never" in the ZZZZ chunk appears nowhere in the text. SKA0's wall gives the materials wall1
    // and wall2 with brick.bmp and roof.bmp, and SKC0's alt appears only as a commented line. The
    // door comes out as the eight corners of a unit cube centred on its translation (1,2,3), with
    // twelve triangles.
    const Bytes file = testing::modelFile(
        "ship", "", "me",
        {
            chunk("EDTR", testing::wordsPayload({1, 2})),
            chunk("CHER", testing::cherPayload(7)),
            chunk("SMED", testing::smedPayload(0)),
            chunk("MCB0", testing::wordsPayload({5})),
            chunk("ZZZZ", Bytes().raw("never")),
            chunk("SM03", vertexChunkPayload()),
            chunk("ARC0", arc0ChunkPayload()),
            chunk("SKC0", testing::skPayload("alt", {"red"})),
            chunk("SKA0", testing::skPayload("wall", {"brick", "roof"})),
            chunk("COLO", testing::coloPayload(mesh)),
            chunk("SMHP", testing::smhpPayload({{rotated, "collision"},
                                                {testing::translationMatrix(1, 2, 3), "door"}})),
        });

    // The lines after the opening ones.
    const char* const expected =
        "MATERIALS{\r\n"
        "1,\"wall1\",PHONG,TMAP \"brick.bmp\",100,TRANSP 0;\r\n"
        "2,\"wall2\",PHONG,TMAP \"roof.bmp\",100,TRANSP 0;\r\n"
        "3,\"Material3\",PHONG,RGB 255,0,0,TRANSP 50;\r\n"
        "}\r\n"
        "\r\n"
        "\r\n"
        "//3,\"alt\",PHONG,TMAP \"red.bmp\",100,TRANSP 0;\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "POINTS{\r\n"
        "0,0,0;\r\n"
        "1,0,0;\r\n"
        "1,1,0;\r\n"
        "0,-2.5,0.25;\r\n"
        "}\r\n"
        "\r\n"
        "PARTS{\r\n"
        "4,N,0,   1,(0,1,2);\r\n"
        "4,N,1,   2,(0,2,3);\r\n"
        "}\r\n"
        "\r\n"
        "PART_MAPPINGS{\r\n"
        "0,(0,0),(1,0),(1,1);\r\n"
        "1,(0,0),(1,1),(0.5,0.25);\r\n"
        "}\r\n"
        "\r\n"
        "BEGIN \"Collision\"\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "POINTS{\r\n"
        "8,1,3;\r\n"
        "10,0,0;\r\n"
        "9.5,-1,2;\r\n"
        "}\r\n"
        "\r\n"
        "PARTS{\r\n"
        "4,N,0,ff03,(2,1,0);\r\n"
        "4,N,1,ff03,(-1,1,2);\r\n"
        "}\r\n"
        "\r\n"
        "BEGIN \"door\"\r\n"
        "\r\n"
        "POINTS{\r\n"
        "1.5,1.5,3.5;\r\n"
        "0.5,1.5,3.5;\r\n"
        "0.5,1.5,2.5;\r\n"
        "1.5,1.5,2.5;\r\n"
        "1.5,2.5,2.5;\r\n"
        "0.5,2.5,2.5;\r\n"
        "1.5,2.5,3.5;\r\n"
        "0.5,2.5,3.5;\r\n"
        "}\r\n"
        "\r\n"
        "PARTS{\r\n"
        "4,N,0,ff03,(2,3,0);\r\n"
        "4,N,1,ff03,(2,0,1);\r\n"
        "4,N,2,ff03,(2,5,4);\r\n"
        "4,N,3,ff03,(2,4,3);\r\n"
        "4,N,4,ff03,(3,4,6);\r\n"
        "4,N,5,ff03,(3,6,0);\r\n"
        "4,N,6,ff03,(0,6,7);\r\n"
        "4,N,7,ff03,(0,7,1);\r\n"
        "4,N,8,ff03,(4,5,7);\r\n"
        "4,N,9,ff03,(4,7,6);\r\n"
        "4,N,10,ff03,(5,2,1);\r\n"
        "4,N,11,ff03,(5,1,7);\r\n"
        "}\r\n"
        "\r\n"
        "END\r\n";

    // textOpening supplies the lines that come before MATERIALS.
    EXPECT_EQ(testing::convertToText(file, "ship.bin"),
              testing::textOpening("ship", "", "me", "ship.bin") + expected);
}

}  // namespace
}  // namespace grelvin
