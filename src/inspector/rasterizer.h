#pragma once

#include <cstdint>

#include "image/rgba_image.h"
#include "model/model_store.h"

namespace grelvin::inspector {

inline constexpr std::uint32_t kMinPictureSize = 1;
inline constexpr std::uint32_t kMaxPictureSize = 2048;

// Draws the model, in a square image of `size` pixels on a side (alpha 0
// where nothing was drawn), from a fixed three-quarter view (turned 45 degrees about
// the vertical y axis, looked at from 30 degrees above), framed to fit: the
// faces of each part with a depth buffer, shaded by their normals in a
// colour per part; the collision mesh as a wireframe and the hit-box cubes as
// outlines, both placed as the converter places them, drawn over the mesh. A
// model without faces shows its points. `size` must lie within the limits
// above. The same store gives the same pixels every time.
//
// The work is bounded whatever the file holds: the faces and the outlines
// each have a budget of pixel tests proportional to the image's area, past
// which the remaining ones are left out; the faces spending theirs leaves the
// outlines theirs.
RgbaImage drawModel(const ModelStore& store, std::uint32_t size);

}  // namespace grelvin::inspector
