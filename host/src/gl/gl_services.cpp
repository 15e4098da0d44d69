#include "c4d_gl.h"

// The host keeps no GL resources for nodes yet (there is no viewport); releasing them is a no-op.
void GlVertexBuffer::RemoveObject(C4DAtom*, Int32) {}
void GlProgramFactory::RemoveReference(C4DAtom*, Int32) {}
