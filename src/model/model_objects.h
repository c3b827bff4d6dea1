#pragma once

// The geometry of the objects a model holds, as the text model file places
// them: the faces each part covers, where the collision mesh goes, and the
// corners and faces of a hit box's cube. The text writer, the inspector's
// picture and findings, and the glTF exporter all take it from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/model_store.h"

namespace grelvin {

// The faces a part names, firstIndex / 3 up to, not including,
// (firstIndex + indexCount) / 3: the sum wraps in 32 bits and the divisions
// truncate toward zero. Neither end is clipped; `first` may lie past `last`.
struct PartFaceSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
PartFaceSpan partFaceSpan(const Part& part);

// The same span clipped to the faces 0 to faceTableSize - 1: empty (begin ==
// end == 0) when none of them is named.
struct FaceRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};
FaceRange partFaceRange(const Part& part, std::size_t faceTableSize);

// Number of parts a reader walks: partCount, clamped to the part table.
std::size_t partLimit(const ModelStore& store);

// Exactly the nine letters of "Collision", each in either case. Only the
// letters A to Z fold; every other byte must match as it is.
bool isCollisionName(std::string_view name);

// True when the first hit box places the collision mesh: it is named
// "Collision", in any case.
bool hasCollisionFrame(const ModelStore& store);

// Where the collision mesh goes: its points mapped by hit box 0's matrix when
// that hit box is the collision frame, else as stored.
struct CollisionPlacement {
    bool framed = false;
    std::array<float, 12> matrix{};
};
CollisionPlacement collisionPlacement(const ModelStore& store);
CollisionPoint placeCollisionPoint(const CollisionPlacement& placement,
                                   const CollisionPoint& point);

// A collision triangle's corners in the order the text model lists them: the
// stored order reversed, each widened with its sign.
inline std::array<std::int32_t, 3> collisionTriangleCorners(const CollisionFace& face) {
    return {face.indices[2], face.indices[1], face.indices[0]};
}

// Each hit box after the first is an axis-parallel cube of edge 1 around the
// point to which its matrix maps the origin; rotation and scale in the matrix
// neither turn nor resize it. Corners are c ± 0.5, formed in double and not
// rounded to float.
inline constexpr double kCubeHalfSize = 0.5;

struct CubeCorner {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Signs of the corners' offsets from the centre, in the order in which the
// corners are listed and numbered.
struct CornerSigns {
    double x;
    double y;
    double z;
};
inline constexpr std::array<CornerSigns, 8> kCubeCornerSigns = {{
    {+1, -1, +1},
    {-1, -1, +1},
    {-1, -1, -1},
    {+1, -1, -1},
    {+1, +1, -1},
    {-1, +1, -1},
    {+1, +1, +1},
    {-1, +1, +1},
}};

// Two triangles per side, each wound so that it faces away from the centre.
inline constexpr std::array<std::array<std::int32_t, 3>, 12> kCubeFaces = {{
    {2, 3, 0},
    {2, 0, 1},
    {2, 5, 4},
    {2, 4, 3},
    {3, 4, 6},
    {3, 6, 0},
    {0, 6, 7},
    {0, 7, 1},
    {4, 5, 7},
    {4, 7, 6},
    {5, 2, 1},
    {5, 1, 7},
}};

// The eight corners of a hit box's cube, in the order of kCubeCornerSigns.
std::array<CubeCorner, 8> cubeCorners(const HitBox& hitBox);

// The hit boxes that become cubes: 1 up to, not including, this number (none
// when it is 1 or less).
std::size_t cubeLimit(const ModelStore& store);

}  // namespace grelvin
