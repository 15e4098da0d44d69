// The object's render state for the viewport: the vertex buckets join here with the vertex build;
// so far it carries the flags that tell the drawing to build them again and to frame the view.
#pragma once

#include "c4d.h"

struct VertexBucketStore {
  Bool dirty = true;       // the vertices must be built again
  Bool frameView = false;  // the view should frame the cloud after the next build
};
