// The two module-wide vertex-attribute descriptions of the point program: how the viewport's
// bucket vertex (three floats of position, then red, green, blue and the layer number) is laid out in
// a vertex buffer, and how those attributes appear as inputs of the vertex program.
#pragma once

#include <span>

#include "c4d.h"

// Bytes per bucket vertex: position (3 floats) and colour with layer number (4 floats).
inline constexpr Int32 kBucketVertexStride = 28;

// The pointer lists that the GL program factory is given; empty while the descriptions are not built.
struct VertexAttributeLists {
  std::span<const GlBufferAttribute* const> bufferAttributes;
  std::span<const GlProgramInput* const> programInputs;
};

// Allocates and fills both descriptions from the host allocator. False when either allocation fails;
// nothing is left allocated then.
Bool BuildVertexAttributes();

// Destroys and frees both descriptions; harmless when they are not built.
void FreeVertexAttributes();

VertexAttributeLists GetVertexAttributes();
