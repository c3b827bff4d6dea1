#pragma once

#include "exporter/gltf_document.h"
#include "writer/text_output.h"

namespace grelvin::exporter {

enum class ContainerStatus { written, tooLarge, writeFailed };

// Binary glTF: a 12-byte header, the JSON chunk padded with spaces to a
// multiple of 4 bytes, and the BIN chunk (when the document has a buffer)
// padded with zeros. Every length must fit the format's 32 bits.
ContainerStatus writeGlb(const GltfDocument& document, OutputSink sink);

// The JSON form in one file: buffer 0, which holds the images too, is a
// base64 data: URI inside the JSON, encoded as it is written.
ContainerStatus writeGltfJson(GltfDocument& document, OutputSink sink);

}  // namespace grelvin::exporter
