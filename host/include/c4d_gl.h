// The host's OpenGL services that the plug-in's drawing uses.
#pragma once

#include "c4d_nodes.h"

// How one attribute is laid out in a vertex buffer.
struct GlBufferAttribute {
  String typeText;
  String attributeName;
  Int32 dataType = 0;
  Int32 componentCount = 0;
  Int64 byteOffset = 0;
  Int32 stride = 0;
  Int32 slot = -1;
  Bool normalised = false;
  Int32 divisor = 0;
};

// How an attribute appears as an input of the vertex program.
struct GlProgramInput {
  String declaration;
  String inputName;
  Int32 lead[3] = {-1, -1, -1};
  Int32 componentMap[4] = {-1, -1, -1, -1};
};

class GlVertexBuffer {
 public:
  // Releases every vertex buffer the host keeps for (node, id).
  static void RemoveObject(C4DAtom* node, Int32 id);
};

class GlProgramFactory {
 public:
  // Releases every program the host keeps for (node, id).
  static void RemoveReference(C4DAtom* node, Int32 id);
};
