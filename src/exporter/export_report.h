#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grelvin::exporter {

// Triangles of one object that could not be drawn and were left out.
struct LeftOutTriangles {
    std::string object;               // the object's name, UTF-8
    std::uint64_t outsidePoints = 0;  // a corner names no point of the object
    std::uint64_t notFinite = 0;      // a corner's point has a coordinate not finite
};

enum class TextureProblem {
    notFound,      // in no folder searched
    notDecodable,  // not a BMP the decoder reads
    tooLarge,      // the file or the image exceeds the texture limits
    unreadable,    // found, but reading it failed
    outOfMemory,
    overTotal,  // the images already embedded reach the limit of one export
};

struct TextureOutcome {
    std::string fileName;  // as the material names it: the stored name and ".bmp"
    TextureProblem problem = TextureProblem::notFound;
};

// What an export left out or changed. An empty report means that the file
// holds everything the text model file holds.
struct ExportReport {
    std::vector<LeftOutTriangles> leftOut;  // objects that lost triangles, in file order
    std::uint64_t texcoordsNotFinite = 0;   // drawn points whose u or v was not finite: 0 written
    std::vector<std::uint32_t> partsWithoutMaterial;  // numbers MATERIALS has no line for
    std::vector<TextureOutcome> textures;             // textures not embedded, in material order
};

}  // namespace grelvin::exporter
