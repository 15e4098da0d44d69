// What other parts of the plug-in ask of an object's vertex buckets: rebuild them from the cloud
// record (dirty), and frame the new cloud in the view (frameView). The vertex build reads and clears
// them.
#pragma once

#include "c4d.h"

struct VertexBucketFlags {
  Bool dirty = false;
  Bool frameView = false;
};
