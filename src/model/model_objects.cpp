/*
 * Turns a part's index range into face indices, first raw and then clipped to the face table. It
 * also decides whether hit box 0, named collision in any case, supplies the matrix for every
 * collision point, and builds each hit box's cube around the image of the origin under its matrix.
 * Counts from the store pass through clampCount or partLimit before any table is indexed.
 */
#include "model/model_objects.h"

#include <algorithm>

#include "model/transform_point.h"
#include "model/until_zero.h"

namespace grelvin {

PartFaceSpan partFaceSpan(const Part& part) {
    // The sum is formed in unsigned 32 bits so that an overflow wraps rather than being undefined,
    // and it is then converted back to signed.
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(part.firstIndex) +
                                               static_cast<std::uint32_t>(part.indexCount));
    // Division truncates: firstIndex 7 with indexCount 6 gives faces 2 up to 4 (13 / 3).
    return {part.firstIndex / 3, sum / 3};
}

FaceRange partFaceRange(const Part& part, std::size_t faceTableSize) {
    const PartFaceSpan span = partFaceSpan(part);
    const auto tableSize = static_cast<std::int64_t>(faceTableSize);
    const std::int64_t begin = span.first < 0 ? 0 : span.first;
    const std::int64_t end = span.last > tableSize ? tableSize : span.last;
    // This test catches spans that are reversed or lie wholly outside the table, such as first 10
    // with last 5, or first 200 with a 100-face table.
    if (begin >= end) {
        return {};
    }
    return {static_cast<std::size_t>(begin), static_cast<std::size_t>(end)};
}

std::size_t partLimit(const ModelStore& store) {
    return store.partCount <= 0
               ? 0
               : std::min(static_cast<std::size_t>(store.partCount), store.parts.size());
}

bool isCollisionName(std::string_view name) {
    constexpr std::string_view kLower = "collision";
    if (name.size() != kLower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kLower[i]) {
            return false;
        }
    }
    return true;
}

bool hasCollisionFrame(const ModelStore& store) {
    // The count is tested first, so hit box 0 is read only when the file claimed at least one.
    return store.hitBoxCount > 0 && isCollisionName(untilZero(store.hitBoxes.at(0).name));
}

CollisionPlacement collisionPlacement(const ModelStore& store) {
    CollisionPlacement placement;
    placement.framed = hasCollisionFrame(store);
    if (placement.framed) {
        // An unframed placement leaves the matrix untouched, and placeCollisionPoint ignores it.
        placement.matrix = store.hitBoxes.at(0).matrix;
    }
    return placement;
}

CollisionPoint placeCollisionPoint(const CollisionPlacement& placement,
                                   const CollisionPoint& point) {
    return placement.framed ? transformPoint(point, placement.matrix) : point;
}

std::array<CubeCorner, 8> cubeCorners(const HitBox& hitBox) {
    const CollisionPoint centre = transformPoint(CollisionPoint{}, hitBox.matrix);
    const double cx = centre.x;
    const double cy = centre.y;
    const double cz = centre.z;
    std::array<CubeCorner, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const CornerSigns& signs = kCubeCornerSigns[i];
        // Each axis is centre ± 0.5 in double: centre (1, 2, 3) with signs (+1, -1, +1) gives
        // (1.5, 1.5, 3.5).
        corners[i] = {signs.x > 0 ? cx + kCubeHalfSize : cx - kCubeHalfSize,
                      signs.y > 0 ? cy + kCubeHalfSize : cy - kCubeHalfSize,
                      signs.z > 0 ? cz + kCubeHalfSize : cz - kCubeHalfSize};
    }
    return corners;
}

std::size_t cubeLimit(const ModelStore& store) {
    // Callers begin at index 1, because hit box 0 never becomes a cube.
    return clampCount(store.hitBoxCount, store.hitBoxes);
}

}  // namespace grelvin
