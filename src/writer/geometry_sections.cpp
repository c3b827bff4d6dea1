// POINTS, PARTS and PART_MAPPINGS of the main object.
//
// These loops write most of the bytes of a large model, so each line is
// assembled in place at the end of the output buffer with the number
// formatters, its line end already spelled CR LF, and face numbers, which
// count up one at a time, are kept as text and counted up there.
#include <algorithm>
#include <cstdint>

#include "model/model_objects.h"
#include "writer/line_buffer.h"
#include "writer/number_forms.h"
#include "writer/section_writers.h"

namespace grelvin {

namespace {

void writePoints(TextOutput& output, const ModelStore& store) {
    writeText(output, "\n\nPOINTS{\n");
    const std::size_t count = clampCount(store.vertexCount, store.vertices);
    LineBuffer line(output);
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& vertex = store.vertices.at(i);
        line.endLine(line.beginLine()
                         .putFloat(vertex.x)
                         .put(',')
                         .putFloat(vertex.y)
                         .put(',')
                         .putFloat(vertex.z)
                         .put(';'));
    }
    writeText(output, "}\n\n");
}

void writeParts(TextOutput& output, const ModelStore& store) {
    writeText(output, "PARTS{\n");
    const std::size_t parts = partLimit(store);
    LineBuffer line(output);
    for (std::size_t p = 0; p < parts; ++p) {
        // The material field is the same on every line of the part; it is
        // copied with a fixed size, of which its own length counts.
        char material[8] = {};
        const std::size_t materialLength =
            formatHexSpaced4(static_cast<std::uint32_t>(p + 1), material);
        const FaceRange range = partFaceRange(store.parts[p], store.faces.size());
        // At most 2^31 / 3 faces can be read, so a face number fits.
        DecimalCounter faceNumber(range.begin);
        // 64 parts may each name the whole face table: stop once the output
        // has failed.
        for (std::size_t j = range.begin; j < range.end && !output.failed;
             ++j, faceNumber.increment()) {
            const Face& face = store.faces.at(j);
            line.endLine(line.beginLine()
                             .put("4,N,")
                             .putCounter(faceNumber)
                             .put(',')
                             .putField(material, materialLength)
                             .put(",(")
                             .putDecimal(face.indices[0])
                             .put(',')
                             .putDecimal(face.indices[1])
                             .put(',')
                             .putDecimal(face.indices[2])
                             .put(");"));
        }
    }
    writeText(output, "}\n\n");
}

// A negative index names no vertex and reads as a record never written.
const Vertex& cornerVertex(const ModelStore& store, std::int32_t index) {
    static const Vertex zero{};
    return index < 0 ? zero : store.vertices.at(static_cast<std::size_t>(index));
}

void writePartMappings(TextOutput& output, const ModelStore& store) {
    writeText(output, "PART_MAPPINGS{\n");
    const std::size_t count = clampCount(store.meshFaceCount, store.faces);
    LineBuffer line(output);
    DecimalCounter faceNumber(0);
    for (std::size_t j = 0; j < count; ++j, faceNumber.increment()) {
        const Face& face = store.faces.at(j);
        // ",(u,v)" for one corner; three of them make the line.
        const auto putCorner = [&](const auto& at, std::size_t corner) {
            const Vertex& vertex = cornerVertex(store, face.indices[corner]);
            return at.put(",(").putFloat(vertex.u).put(',').putFloat(vertex.v).put(')');
        };
        line.endLine(
            putCorner(putCorner(putCorner(line.beginLine().putCounter(faceNumber), 0), 1), 2)
                .put(';'));
    }
    writeText(output, "}\n\n");
}

}  // namespace

void writeGeometrySections(TextOutput& output, const ModelStore& store) {
    writePoints(output, store);
    writeParts(output, store);
    writePartMappings(output, store);
}

}  // namespace grelvin
