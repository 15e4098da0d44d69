// Point buffers: the element arrays that point requests fill and askers free, with a step that says
// every how many points are taken.
#pragma once

#include "c4d.h"

template <typename Element>
struct PointBuffer {
  Int32 count = 0;  // elements filled
  Int32 step = 1;   // take every step-th point; the asker sets it (at least 1) before sending
  Element* elements = nullptr;
};

using VectorBuffer = PointBuffer<Vector>;   // positions (1039924) or colours as doubles (1039922)
using ColorBuffer = PointBuffer<Vector32>;  // colours as three floats (1039923)
using FloatBuffer = PointBuffer<Float32>;   // per-point weights

static_assert(sizeof(VectorBuffer) == sizeof(ColorBuffer) && sizeof(ColorBuffer) == sizeof(FloatBuffer),
              "the three variants share one layout");

// Construct: count 0, step 1, no elements.
template <typename Element>
void InitPointBuffer(PointBuffer<Element>& buffer) {
  buffer = PointBuffer<Element>{};
}

// Releases the elements; count 0 and step 1.
template <typename Element>
void FreePointBuffer(PointBuffer<Element>& buffer) {
  DeleteMem(buffer.elements);
  buffer.count = 0;
  buffer.step = 1;
}

// Frees a host block with its pages given back to the system at once: the host may keep a freed block
// for reuse with its pages, while a block shrunk to one element gives up the rest. For large blocks
// that nothing of their size takes next, so that what comes next does not come on top of them.
template <typename T>
void DeleteMemWithPages(T*& block) {
  if (block)
    if (T* const shrunk = ReallocMem(block, 1)) block = shrunk;
  DeleteMem(block);
}

// Gives an empty buffer n elements from the host allocator (contents undefined); count := n. True
// when the memory was had and n is not 0; on failure the buffer stays empty.
template <typename Element>
Bool AllocPointBuffer(PointBuffer<Element>& buffer, Int32 n) {
  Element* const elements = NewMem<Element>(n);
  if (!elements) return false;
  buffer.elements = elements;
  buffer.count = n;
  return n != 0;
}

inline void InitVectorBuffer(VectorBuffer& buffer) {
  InitPointBuffer(buffer);
}
inline void FreeVectorBuffer(VectorBuffer& buffer) {
  FreePointBuffer(buffer);
}
inline Bool AllocVectorBuffer(VectorBuffer& buffer, Int32 n) {
  return AllocPointBuffer(buffer, n);
}
inline void InitColorBuffer(ColorBuffer& buffer) {
  InitPointBuffer(buffer);
}
inline void FreeColorBuffer(ColorBuffer& buffer) {
  FreePointBuffer(buffer);
}
inline Bool AllocColorBuffer(ColorBuffer& buffer, Int32 n) {
  return AllocPointBuffer(buffer, n);
}
inline void InitFloatBuffer(FloatBuffer& buffer) {
  InitPointBuffer(buffer);
}
inline void FreeFloatBuffer(FloatBuffer& buffer) {
  FreePointBuffer(buffer);
}
inline Bool AllocFloatBuffer(FloatBuffer& buffer, Int32 n) {
  return AllocPointBuffer(buffer, n);
}
