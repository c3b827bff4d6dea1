#pragma once

#include "model/model_store.h"
#include "reader/decode_report.h"
#include "reader/input_cursor.h"
#include "reader/model_reader.h"

namespace grelvin {

// One decoder per chunk kind. Each is called with the input positioned at the
// first payload byte and reads its payload strictly forward; the walk moves to
// the next chunk by the header's size whatever the decoder read. A decoder
// given an observer reports to it what it read (decode_report.h).
using ChunkHandler = void (*)(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                              const DecodeObserver* observer);

// Chunks whose content is read and discarded.
void readEdtrChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);
void readCherChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);
void readSmedChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);
void readMcChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                 const DecodeObserver* observer = nullptr);

// Mesh: triangles and parts; vertices and the mesh face count.
void readArc0Chunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);
void readSmChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                 const DecodeObserver* observer = nullptr);

// Lettered texture groups SKA0 to SKZ0.
void readSkChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                 const DecodeObserver* observer = nullptr);

// Collision mesh and hit boxes.
void readColoChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);
void readSmhpChunk(InputCursor& input, const ChunkHeader& header, ModelStore& store,
                   const DecodeObserver* observer = nullptr);

}  // namespace grelvin
