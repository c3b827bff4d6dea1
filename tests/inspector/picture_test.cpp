// The picture: a PNG that libpng's own reader decodes to the size asked for,
// with the model drawn on a transparent background, parts in colours of their
// own, the nearer face in front, and the same bytes on every run.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <tuple>

#include "conversion/convert_model.h"
#include "image/png_encoding.h"
#include "inspector/rasterizer.h"
#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"
#include "support/model_generator.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;

std::unique_ptr<ModelStore> readStore(const Bytes& file) {
    auto store = std::make_unique<ModelStore>();
    EXPECT_TRUE(readModelImage(std::span<const std::uint8_t>(file.data), *store));
    return store;
}

Bytes sampleShip() {
    const std::string text = readFile(std::string(GRELVIN_SOURCE_DIR) + "/samples/ship.bin");
    Bytes bytes;
    bytes.raw(text);
    return bytes;
}

std::size_t opaquePixels(const RgbaImage& picture) {
    std::size_t count = 0;
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
        if (picture.pixels[i] != 0) {
            ++count;
        }
    }
    return count;
}

std::tuple<int, int, int, int> pixel(const RgbaImage& picture, std::size_t x, std::size_t y) {
    const std::uint8_t* p = &picture.pixels[4 * (y * std::size_t{picture.width} + x)];
    return {p[0], p[1], p[2], p[3]};
}

TEST(InspectorPicture, TheSampleDecodesAtTheAskedSizeAndShowsTheModel) {
    const auto store = readStore(sampleShip());
    for (const std::uint32_t size : {1U, 64U, 256U, 333U}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> png = encodePng(inspector::drawModel(*store, size));
        ASSERT_FALSE(png.empty());
        const RgbaImage decoded = decodePng(png);
        ASSERT_EQ(decoded.width, size);
        ASSERT_EQ(decoded.height, size);
        const std::size_t pixels = static_cast<std::size_t>(size) * size;
        if (size >= 64) {
            // The ship fills a good part of its frame; the corners stay clear.
            EXPECT_GT(opaquePixels(decoded), pixels / 8);
            EXPECT_LT(opaquePixels(decoded), pixels);
            EXPECT_EQ(std::get<3>(pixel(decoded, 0, 0)), 0);
        }
        EXPECT_EQ(encodePng(inspector::drawModel(*store, size)), png);
    }
}

// Two triangles in one plane, one per part: the same light, two colours.
TEST(InspectorPicture, EachPartHasAColourOfItsOwn) {
    const std::vector<VertexRecord> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
    const Bytes file =
        modelFile("a", "b", "c",
                  {chunk("SM01", vertexPayload(vertices, 6)),
                   chunk("ARC0", arc0Payload({{0, 1, 2}, {3, 4, 5}}, {{"p", 0, 3}, {"q", 3, 3}}))});
    const RgbaImage picture = inspector::drawModel(*readStore(file), 128);
    std::set<std::tuple<int, int, int, int>> colours;
    for (std::size_t y = 0; y < picture.width; ++y) {
        for (std::size_t x = 0; x < picture.width; ++x) {
            if (std::get<3>(pixel(picture, x, y)) != 0) {
                colours.insert(pixel(picture, x, y));
            }
        }
    }
    EXPECT_EQ(colours.size(), 2U);
}

// A small triangle in front of a large one covers it whichever is drawn
// first. Both face the viewer: they lie in the plane of the picture's axes,
// moved apart along the direction of view (in model coordinates, from the
// view's turn of 45 degrees and tilt of 30).
TEST(InspectorPicture, TheNearerFaceIsInFront) {
    const double h = 0.70710678118654752;
    const double sp = 0.5;
    const double cp = 0.86602540378443865;
    const std::array<double, 3> across = {h, 0, h};
    const std::array<double, 3> up = {h * sp, cp, -h * sp};
    const std::array<double, 3> toward = {-cp * h, sp, cp * h};
    auto at = [&](double a, double b, double depth) {
        VertexRecord v;
        v.x = static_cast<float>(a * across[0] + b * up[0] + depth * toward[0]);
        v.y = static_cast<float>(a * across[1] + b * up[1] + depth * toward[1]);
        v.z = static_cast<float>(a * across[2] + b * up[2] + depth * toward[2]);
        return v;
    };
    const std::vector<VertexRecord> vertices = {at(-4, -4, -1), at(4, -4, -1), at(0, 4, -1),
                                                at(-1, -1, 3),  at(1, -1, 3),  at(0, 1, 3)};
    for (const bool largeFirst : {true, false}) {
        SCOPED_TRACE(largeFirst ? "large drawn first" : "small drawn first");
        const std::vector<Triangle> triangles = largeFirst
                                                    ? std::vector<Triangle>{{0, 1, 2}, {3, 4, 5}}
                                                    : std::vector<Triangle>{{3, 4, 5}, {0, 1, 2}};
        const Bytes file =
            modelFile("a", "b", "c",
                      {chunk("SM01", vertexPayload(vertices, 6)),
                       chunk("ARC0", arc0Payload(triangles, {{"p", 0, 3}, {"q", 3, 3}}))});
        const RgbaImage picture = inspector::drawModel(*readStore(file), 64);
        // The centre lies in both triangles; (14, 53) in the large one only.
        const auto centre = pixel(picture, 32, 32);
        const auto largeOnly = pixel(picture, 14, 53);
        EXPECT_EQ(std::get<3>(centre), 255);
        EXPECT_EQ(std::get<3>(largeOnly), 255);
        EXPECT_NE(centre, largeOnly);
    }
}

TEST(InspectorPicture, AModelWithoutTrianglesStillGivesAPicture) {
    const Bytes points = modelFile(
        "a", "b", "c", {chunk("SM01", vertexPayload({{0, 0, 0}, {5, 5, 5}, {-5, 2, 1}}, 0))});
    const RgbaImage withPoints = decodePng(encodePng(inspector::drawModel(*readStore(points), 32)));
    ASSERT_EQ(withPoints.width, 32U);
    EXPECT_EQ(opaquePixels(withPoints), 3U);

    const RgbaImage empty =
        decodePng(encodePng(inspector::drawModel(*readStore(modelFile("a", "b", "c", {})), 32)));
    ASSERT_EQ(empty.width, 32U);
    EXPECT_EQ(opaquePixels(empty), 0U);
}

// The collision mesh and the hit-box cubes are drawn even without a mesh.
TEST(InspectorPicture, CollisionMeshAndHitBoxesAreOutlined) {
    ColoContent colo;
    colo.points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    colo.faces = {{0, 1, 2}};
    const Bytes file =
        modelFile("a", "b", "c",
                  {chunk("COLO", coloPayload(colo)),
                   chunk("SMHP", smhpPayload({{translationMatrix(0, 0, 0), "first"},
                                              {translationMatrix(6, 0, 0), "box"}}))});
    const RgbaImage picture = inspector::drawModel(*readStore(file), 64);
    std::set<std::tuple<int, int, int, int>> colours;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        if (picture.pixels[i + 3] != 0) {
            colours.insert({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
        }
    }
    EXPECT_EQ(colours.size(), 2U);  // the wireframe's colour and the cubes'
    EXPECT_GT(opaquePixels(picture), 64U);
}

std::size_t pixelsOf(const RgbaImage& picture, std::tuple<int, int, int> colour) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        if (std::tuple<int, int, int>{picture.pixels[i], picture.pixels[i + 1],
                                      picture.pixels[i + 2]} == colour &&
            picture.pixels[i + 3] != 0) {
            ++count;
        }
    }
    return count;
}

// The maximum model's triangles spend the pixel budget of the faces; the
// outlines, drawn after them, are still there: the wireframe of its 4268
// collision faces covers a good part of the image, its 31 unit cubes a pixel
// or so each. No part colour, however lit, gives the outlines' colours.
TEST(InspectorPicture, TheMaximumModelKeepsItsOutlines) {
    const auto store = readStore(generateModel(maximumModelShape(), 1));
    for (const std::uint32_t size : {64U, 256U}) {
        SCOPED_TRACE(size);
        const RgbaImage picture = inspector::drawModel(*store, size);
        EXPECT_GT(pixelsOf(picture, {30, 220, 255}), picture.width) << "the collision wireframe";
        EXPECT_GT(pixelsOf(picture, {255, 210, 40}), 0U) << "the hit-box cubes";
    }
}

}  // namespace
}  // namespace grelvin
