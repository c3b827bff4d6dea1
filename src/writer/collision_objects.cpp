// The collision geometry as objects of their own: the "Collision" object from
// the collision mesh, and one unit cube for each hit box after the first.
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/model_objects.h"
#include "writer/collision_material.h"
#include "writer/line_buffer.h"
#include "writer/number_forms.h"
#include "writer/section_writers.h"

namespace grelvin {

namespace {

// x,y,z; with each value in the general float form.
void writePointLine(TextOutput& output, double x, double y, double z) {
    LineBuffer line(output);
    line.endLine(line.beginLine().putFloat(x).put(',').putFloat(y).put(',').putFloat(z).put(';'));
}

// 4,N,k,ffMM,(a,b,c);
void writeFaceLine(TextOutput& output, std::int32_t face, std::uint32_t material,
                   const std::array<std::int32_t, 3>& corners) {
    LineBuffer line(output);
    // Face 2 with material 5 and corners {0,1,3} gives "4,N,2,ff05,(0,1,3);".
    line.endLine(line.beginLine()
                     .put("4,N,")
                     .putDecimal(face)
                     .put(",ff")
                     .putHexZero2(material)
                     .put(",(")
                     .putDecimal(corners[0])
                     .put(',')
                     .putDecimal(corners[1])
                     .put(',')
                     .putDecimal(corners[2])
                     .put(");"));
}

// Writes one hit box as an object named after the box, with its cube corners as points and every
// face of kCubeFaces given the same material.
void writeCube(TextOutput& output, const HitBox& hitBox, std::uint32_t material) {
    writeObjectHeader(output, hitBox.name);
    writeText(output, "POINTS{\n");
    for (const CubeCorner& corner : cubeCorners(hitBox)) {
        writePointLine(output, corner.x, corner.y, corner.z);
    }
    writeText(output, "}\n\n");
    writeText(output, "PARTS{\n");
    // Face numbers restart at 0 in each cube and follow the order of kCubeFaces.
    for (std::size_t face = 0; face < kCubeFaces.size(); ++face) {
        writeFaceLine(output, static_cast<std::int32_t>(face), material, kCubeFaces[face]);
    }
    writeText(output, "}\n\n");
}

}  // namespace

void writeCollisionObject(TextOutput& output, const ModelStore& store) {
    // Without collision points no Collision object is written at all, and its faces are dropped
    // even when collisionFaceCount is not zero.
    if (store.collisionPointCount == 0) {
        return;
    }
    // The placement is worked out once from the store and then applied to each point in turn.
    const CollisionPlacement placement = collisionPlacement(store);
    writeObjectHeader(output, "Collision");
    writeText(output, "\n\nPOINTS{\n");
    // The loop runs to clampCount's result rather than to the raw stored count, so at() is given
    // only indices that this result allows.
    const std::size_t points = clampCount(store.collisionPointCount, store.collisionPoints);
    for (std::size_t i = 0; i < points; ++i) {
        const CollisionPoint point = placeCollisionPoint(placement, store.collisionPoints.at(i));
        writePointLine(output, point.x, point.y, point.z);
    }
    writeText(output, "}\n\n");
    writeText(output, "PARTS{\n");
    // The same material number is used for these faces and for every hit box cube.
    const std::uint32_t material = collisionMaterialNumber(store);
    const std::size_t faces = clampCount(store.collisionFaceCount, store.collisionFaces);
    for (std::size_t k = 0; k < faces; ++k) {
        writeFaceLine(output, static_cast<std::int32_t>(k), material,
                      collisionTriangleCorners(store.collisionFaces.at(k)));
    }
    writeText(output, "}\n\n");
}

void writeHitBoxCubes(TextOutput& output, const ModelStore& store) {
    // The cube loop starts at hit box 1, so a count of 0 or 1 produces no cubes.
    if (store.hitBoxCount <= 1) {
        return;
    }
    const std::uint32_t material = collisionMaterialNumber(store);
    // The upper bound comes from cubeLimit rather than from hitBoxCount directly.
    const std::size_t hitBoxes = cubeLimit(store);
    for (std::size_t j = 1; j < hitBoxes; ++j) {
        writeCube(output, store.hitBoxes.at(j), material);
    }
}

}  // namespace grelvin
